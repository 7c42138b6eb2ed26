#pragma once
// A list of text lines (Windows-1252 bytes), each with an optional object pointer, in the manner of
// the class library's string list. Objects are borrowed unless OwnsObjects is set, in which case the
// list frees a line's object when the line goes.
#include <string>
#include <vector>

#include "platform/exceptions.h"
#include "platform/object.h"

class EStringListError : public Exception {
public:
    using Exception::Exception;
};

class TStringList : public TObject {
public:
    TStringList() = default;
    explicit TStringList(bool AOwnsObjects) : OwnsObjects(AOwnsObjects) {}
    ~TStringList() override;
    TStringList(const TStringList &) = delete;
    TStringList &operator=(const TStringList &) = delete;

    bool OwnsObjects = false;

    int Count() const { return static_cast<int>(lines_.size()); }
    int Add(const std::string &S) { return AddObject(S, nullptr); }
    int AddObject(const std::string &S, TObject *Object);
    void Insert(int Index, const std::string &S) { InsertObject(Index, S, nullptr); }
    void InsertObject(int Index, const std::string &S, TObject *Object);
    void Delete(int Index);
    void Clear();

    // Index outside 0..Count-1 raises EStringListError "List index out of bounds".
    const std::string &Strings(int Index) const;
    void SetString(int Index, const std::string &S);
    TObject *Objects(int Index) const;
    // Replaces the line's object; an owning list frees the old one.
    void SetObject(int Index, TObject *Object);

    // First line equal to S (exact, case kept), -1 when none.
    int IndexOf(const std::string &S) const;
    // Every line followed by CR LF.
    std::string Text() const;

private:
    struct Line {
        std::string S;
        TObject *Object;
    };
    void Check(int Index) const;
    std::vector<Line> lines_;
};
