#pragma once
// The status line of the real-time dialog on one line: a text that is too wide loses
// characters from the folders of the paths in it, never from a file name. The longest
// folder part goes first, keeping its first and last characters around "…" (down to
// "…/name"); only when every folder part is gone and the line is still too wide is the
// whole text shortened in its middle.
//
//   ElideStatusPaths("已载入：/home/u/materials/face/res/glasses.png", width, 200)
//       -> "已载入：/home/u/…/res/glasses.png"
//
// A path starts at '/' and runs to the next blank or full-width character.
#include <QString>

#include <functional>

class QFontMetrics;

namespace Orvix {

// width: the width of a text in pixels (a font's advance, or any measure in tests).
QString ElideStatusPaths(const QString& text, const std::function<int(const QString&)>& width, int maxWidth);
QString ElideStatusPaths(const QString& text, const QFontMetrics& metrics, int maxWidth);

}  // namespace Orvix
