#pragma once
// A small INI file in the classic form: "[Section]" lines, "Key=Value" lines, ";" comments.
// Section and key names match without regard to ASCII case; blanks around names and values are
// dropped. Writing a key changes only its own line (or adds one at the end of its section, or a
// new section at the end), so every other line of the file stays as it was.
#include <string>
#include <vector>

#include "platform/exceptions.h"

class EIniFileError : public Exception {
public:
    using Exception::Exception;
};

class TIniFile {
public:
    // Opens nothing yet; the file is read at the first access.
    explicit TIniFile(std::string AFileName);

    const std::string &FileName() const { return fileName_; }

    // Default when the file, the section or the key is missing, or the file cannot be read.
    std::string ReadString(const std::string &Section, const std::string &Key, const std::string &Default);
    // Changes the key in memory; UpdateFile writes the file. Raises EIniFileError when the file
    // exists but could not be read (it is never replaced then) or a value holds a line break.
    void WriteString(const std::string &Section, const std::string &Key, const std::string &Value);
    // Writes the file atomically, creating its folder when missing. Raises on failure.
    void UpdateFile();

    // Files larger than this are not read (and therefore never rewritten).
    static constexpr size_t MaxFileSize = 1 << 20;

private:
    void Ensure();
    // Index of the "[Section]" line, or -1.
    int FindSection(const std::string &Section) const;
    // Index of the key's line within the section that starts at SectionLine, or -1.
    int FindKey(int SectionLine, const std::string &Key) const;
    int SectionEnd(int SectionLine) const;

    std::string fileName_;
    std::vector<std::string> lines_;
    bool loaded_ = false;
    bool unreadable_ = false;
    bool crlf_ = false;
};
