/*
 * Reads and edits a text file of [Section] headers and Key=Value lines, keeping comments, order
 * and unknown lines. The file is loaded once, on the first call that needs it, into lines_, and
 * lookups and edits work on that list by index. WriteString changes memory only, so UpdateFile has
 * to follow to put the result on disk. A file that exists but cannot be loaded reads as empty and
 * makes both writing calls raise, so its contents are not replaced.
 */
#include "shell/settings/inifile.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "platform/atomicfile.h"
#include "platform/stream.h"
#include "shell/settings/settingspaths.h"

namespace {

std::string Trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return s.substr(b, e - b);
}

// ASCII letters match in either case ('a' is 97, less 32 gives 'A', 65); other bytes must be
// equal.
bool SameName(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z')
            x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<unsigned char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// The section name of a "[Name]" line, or false.
bool SectionName(const std::string &line, std::string &name)
{
    std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[')
        return false;
    size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// The key and value of a "Key=Value" line, or false for comments and other lines.
bool KeyValue(const std::string &line, std::string &key, std::string &value)
{
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';' || t[0] == '[')
        return false;
    // The first '=' splits, so "a = b=c" gives key "a" and value "b=c". A ';' further along the
    // line stays in the value.
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    return true;
}

} // namespace

TIniFile::TIniFile(std::string AFileName) : fileName_(std::move(AFileName)) {}

void TIniFile::Ensure()
{
    if (loaded_)
        return;
    // Set before the attempt, so a failed load is not tried again.
    loaded_ = true;
    struct stat st {};
    if (::stat(fileName_.c_str(), &st) != 0)
        return; // no file yet: empty
    std::ifstream in(fileName_, std::ios::binary);
    if (!in || !S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > MaxFileSize) {
        unreadable_ = true;
        return;
    }
    std::string text;
    text.resize(static_cast<size_t>(st.st_size));
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    // One CRLF anywhere makes UpdateFile end each line with CRLF.
    crlf_ = text.find("\r\n") != std::string::npos;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines_.push_back(std::move(line));
        // Reached with text that lacks a final newline. "a\nb\n" leaves through the loop condition
        // and gives two lines, not a third empty one.
        if (nl == std::string::npos)
            break;
        pos = nl + 1;
    }
}

int TIniFile::FindSection(const std::string &Section) const
{
    std::string name;
    // The first match wins, so keys under a repeated header are not found.
    for (size_t i = 0; i < lines_.size(); ++i)
        if (SectionName(lines_[i], name) && SameName(name, Section))
            return static_cast<int>(i);
    return -1;
}

// Returns the index of the next header, or lines_.size() for the last section; the section's lines
// end just before it.
int TIniFile::SectionEnd(int SectionLine) const
{
    std::string name;
    size_t i = static_cast<size_t>(SectionLine) + 1;
    while (i < lines_.size() && !SectionName(lines_[i], name))
        ++i;
    return static_cast<int>(i);
}

int TIniFile::FindKey(int SectionLine, const std::string &Key) const
{
    std::string key, value;
    int end = SectionEnd(SectionLine);
    for (int i = SectionLine + 1; i < end; ++i)
        if (KeyValue(lines_[static_cast<size_t>(i)], key, value) && SameName(key, Key))
            return i;
    return -1;
}

std::string TIniFile::ReadString(const std::string &Section, const std::string &Key, const std::string &Default)
{
    Ensure();
    int s = FindSection(Section);
    if (s < 0)
        return Default;
    int k = FindKey(s, Key);
    if (k < 0)
        return Default;
    std::string key, value;
    KeyValue(lines_[static_cast<size_t>(k)], key, value);
    return value;
}

void TIniFile::WriteString(const std::string &Section, const std::string &Key, const std::string &Value)
{
    Ensure();
    if (unreadable_)
        throw EIniFileError("Cannot read " + fileName_);
    // These characters would break the line structure: a line break in Value would start another
    // line, and '=' in Key would move the split.
    if (Value.find_first_of("\r\n") != std::string::npos || Key.find_first_of("\r\n=") != std::string::npos ||
        Section.find_first_of("\r\n]") != std::string::npos)
        throw EIniFileError("Invalid INI entry " + Key);
    std::string line = Key + "=" + Value;
    int s = FindSection(Section);
    if (s < 0) {
        if (!lines_.empty() && !Trim(lines_.back()).empty())
            lines_.emplace_back();
        lines_.push_back("[" + Section + "]");
        lines_.push_back(line);
        return;
    }
    int k = FindKey(s, Key);
    if (k >= 0) {
        // Replaces the whole line, so the key takes the caller's spelling and any spacing around
        // '=' is lost.
        lines_[static_cast<size_t>(k)] = line;
        return;
    }
    // After the last non-blank line of the section.
    int at = SectionEnd(s);
    // With the header at 0, keys at 1 and 2, a blank at 3 and the next header at 4, at goes from 4
    // to 3, and the blank line stays before the next header.
    while (at > s + 1 && Trim(lines_[static_cast<size_t>(at - 1)]).empty())
        --at;
    lines_.insert(lines_.begin() + at, line);
}

void TIniFile::UpdateFile()
{
    Ensure();
    if (unreadable_)
        throw EIniFileError("Cannot read " + fileName_);
    std::string text;
    const char *eol = crlf_ ? "\r\n" : "\n";
    // The last line gets a line end too, even if the file had none.
    for (const auto &l : lines_)
        text += l + eol;
    std::string dir = ExtractDir(fileName_);
    if (!dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
    }
    SaveFileAtomically(fileName_, [&](TStream &s) { s.WriteBuffer(text.data(), static_cast<int32_t>(text.size())); });
}
