#pragma once
// An error the engine logged, told in the user interface's language: the reason in words,
// the files it names kept, without the name of the function that logged it. The log keeps
// the engine's own wording (English); a window shows one language on a line.
//
//   ReasonInWords("LoadTextureFromFile(): /m/res/a.png: cannot open the file", "", UiLanguage::Chinese)
//       -> "/m/res/a.png：文件不存在或无法打开"
//   ReasonInWords("Could not compile shader 35632 (/m/v.fs):\n0:11(43): error: `g' undeclared\n", "",
//                 UiLanguage::English)
//       -> "shader /m/v.fs, line 11, column 43, does not compile: `g' undeclared"
//
// A reason the tables do not know stays as the log wrote it when it is in the window's
// language; otherwise the line names the files it mentions and sends the user to the log.
#include <string>
#include <vector>

#include "shell/UiText.h"

namespace Orvix {

// file: the file the text around the reason names already (left out of the reason when the
// message starts with it); may be empty. Empty for a message that adds nothing for the user
// (the loader's summary lines after a compiler message).
std::string ReasonInWords(const std::string& message, const std::string& file, UiLanguage language);

// The reasons of a run of logged errors, in words, the same one once, at most `most` of
// them: a program's "CreateProgram failed!" is left out after the compiler or linker message
// that said why.
std::vector<std::string> ReasonsInWords(const std::vector<std::string>& messages, const std::string& file,
                                        UiLanguage language, size_t most);

}  // namespace Orvix
