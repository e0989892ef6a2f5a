#include "app/qt/StatusElide.h"

#include <QFontMetrics>

#include <algorithm>
#include <vector>

namespace Orvix {
namespace {

constexpr QChar kEllipsis(0x2026);

// One path of the text: where it starts, how long its folder part is (up to and with the
// last '/'), how long it is in all, and how many folder characters are kept.
struct PathSpan {
    int start = 0;
    int folder = 0;
    int length = 0;
    int kept = 0;
};

std::vector<PathSpan> FindPaths(const QString& text) {
    std::vector<PathSpan> paths;
    for (int i = 0; i < text.size();) {
        if (text[i] != QLatin1Char('/')) {
            ++i;
            continue;
        }
        int end = i;
        while (end < text.size() && text[end] != QLatin1Char(' ') && text[end].unicode() < 0x2E80) ++end;
        PathSpan path;
        path.start = i;
        path.length = end - i;
        path.folder = text.mid(i, path.length).lastIndexOf(QLatin1Char('/')) + 1;
        path.kept = path.folder;
        paths.push_back(path);
        i = end;
    }
    return paths;
}

// The text with every path's folder part cut to its kept characters: the first half of
// them, "…", the rest (ending with the folder's last '/').
QString Compose(const QString& text, const std::vector<PathSpan>& paths) {
    QString out;
    int at = 0;
    for (const PathSpan& p : paths) {
        out += text.mid(at, p.start - at);
        if (p.kept >= p.folder) {
            out += text.mid(p.start, p.length);
        } else {
            const int tail = std::max(1, p.kept - p.kept / 2);  // the last '/' at least
            const int head = std::max(0, p.kept - tail);
            out += text.mid(p.start, head) + kEllipsis + text.mid(p.start + p.folder - tail, p.length - p.folder + tail);
        }
        at = p.start + p.length;
    }
    return out + text.mid(at);
}

}  // namespace

QString ElideStatusPaths(const QString& text, const std::function<int(const QString&)>& width, int maxWidth) {
    if (maxWidth <= 0 || width(text) <= maxWidth) return text;
    std::vector<PathSpan> paths = FindPaths(text);
    // Folder parts longest first; each is cut as little as the line needs.
    std::vector<size_t> order(paths.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return paths[a].folder > paths[b].folder; });
    for (size_t index : order) {
        PathSpan& path = paths[index];
        if (path.folder < 3) continue;  // "/" or "a/": nothing to gain
        // The most folder characters with which the line still fits.
        int low = 1, high = path.folder;
        path.kept = low;
        if (width(Compose(text, paths)) > maxWidth) continue;  // not enough: the next folder too
        while (low < high) {
            const int mid = (low + high + 1) / 2;
            path.kept = mid;
            if (width(Compose(text, paths)) <= maxWidth)
                low = mid;
            else
                high = mid - 1;
        }
        path.kept = low;
        return Compose(text, paths);
    }
    const QString shortest = Compose(text, paths);
    if (width(shortest) <= maxWidth) return shortest;
    // Even "…/name" everywhere is too wide: the line loses its middle, the last resort.
    const auto middleCut = [&shortest](int keep) {
        return shortest.left(keep / 2) + kEllipsis + shortest.right(keep - keep / 2);
    };
    int low = 0, high = static_cast<int>(shortest.size()) - 1;
    while (low < high) {
        const int mid = (low + high + 1) / 2;
        if (width(middleCut(mid)) <= maxWidth)
            low = mid;
        else
            high = mid - 1;
    }
    return middleCut(low);
}

QString ElideStatusPaths(const QString& text, const QFontMetrics& metrics, int maxWidth) {
    return ElideStatusPaths(text, [&metrics](const QString& t) { return metrics.horizontalAdvance(t); }, maxWidth);
}

}  // namespace Orvix
