#pragma once

// Stateless text routines shared by every window and by the account
// unscrambling. Each takes its inputs by value and returns a new result.
// A blank is U+0020 only; tabs and other white space are ordinary characters.

#include <QChar>
#include <QDateTime>
#include <QString>
#include <array>

namespace korekta::text {

// Slots of the array that SplitText fills: indexes 0 to 900.
inline constexpr int kSplitSlots = 901;
using SplitParts = std::array<QString, kSplitSlots>;

// `count` copies of `ch`, passed through a short text: at most 255 characters.
QString ReplicateChar(QChar ch, int count);

// Without leading and trailing blanks; a text of blanks only becomes one blank.
QString TrimSpaces(const QString& text);

// Every `oldChar` (exact code unit) replaced by `newChar`.
QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar);

// Replaces the first occurrence of `oldText` and searches again from the start,
// until none is left; case-sensitive. An empty `oldText` changes nothing.
QString ReplaceAllText(const QString& text, const QString& oldText, const QString& newText);

// One pass from left to right, every occurrence replaced, case ignored.
QString ReplaceTextIgnoreCase(const QString& text, const QString& oldText, const QString& newText);

// Empty, 1 to 255 blanks, or 1 to 255 NULs.
bool IsBlank(const QString& text);

// Not empty, and only "+", ",", "-", "." and the digits 0 to 9.
bool IsNumericText(const QString& text);

// 0 for a text that fails IsNumericText after trimming; otherwise the strict
// 32-bit decimal conversion, which raises ConvertError for texts such as "1.5".
int TextToIntOrZero(const QString& text);

// The `index`-th token (from 0) of the text split at `sep`; empty past the end.
QString TokenAt(const QString& text, int index, QChar sep);

// Splits at `sep` into `parts`; `lastIndex` is the slot of the last part, -1 for
// a blank text. A rest of exactly CR LF ends the split.
void SplitText(const QString& text, QChar sep, SplitParts& parts, int& lastIndex);

// The text without any `ch`.
QString RemoveChar(const QString& text, QChar ch);

// The path trimmed and ending with "\", kept within a short text.
QString WithTrailingBackslash(const QString& path);

// The current local date and time as a 15-character stamp, "20210516g083005".
QString TimeStampText();
QString TimeStampText(const QDateTime& now);

// "16.05.2021" becomes "2021-05-16"; a text with the date separator stays.
QString NormalizeDateText(const QString& text);

// A Windows path's folder part: everything up to and including its last "\"
// or ":" (empty when it has neither); and the file name after it.
QString FolderPart(const QString& path);

// The text fit for a terminal: control characters (C0, DEL, C1) written as
// \t, \r, \n or \xNN; with `keepLineBreaks`, CR and LF stay as they are.
QString escapeControls(const QString& text, bool keepLineBreaks = false);
QString FileNamePart(const QString& path);

} // namespace korekta::text
