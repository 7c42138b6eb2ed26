#pragma once
// Expression code lists: the small holders that windows put into their own lists, the stacks of
// expression codes that record how a rendered sentence was built (with its status, and for
// population sentences its tuple number), and the two string lists whose lines carry such stacks.
//
// Ownership of the line stacks: every line holds a shared, read-only share of its stack. A list
// handed out by the sentence cache shares its stacks with the cache, so neither can free them under
// the other, and a caller may keep a share (SharedStack) as long as it likes. A list changes a stack
// (InsertCodeInAll, SetStatus, SetTupleNo) in place only when no one else holds it; otherwise the
// line first gets its own copy, so a change never reaches another list or the cache.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/collections.h"
#include "platform/object.h"

// Expression codes are 16-bit; bit 15 set marks a fact type expression. NoExpCode (-1) marks a part
// that could not be resolved.
constexpr uint16_t NoExpCode = 0xFFFF;
// Tuple number of a population sentence before it is set (-1).
constexpr uint16_t NoTupleNo = 0xFFFF;

// Status of a rendered sentence.
constexpr uint16_t esResolved = 0;
constexpr uint16_t esUnknownPart = 1;
constexpr uint16_t esRecursive = 2;

// Longest line text; longer results of appending are cut.
constexpr size_t MaxExpLineText = 255;

// ---- Plain holders ---------------------------------------------------------------------------------

class TExpCodeObj : public TObject {
public:
    explicit TExpCodeObj(uint16_t ACode) : Code(ACode) {}
    uint16_t Code;
};

class TRoleNrObj : public TObject {
public:
    explicit TRoleNrObj(int32_t ARoleNo) : RoleNo(ARoleNo) {}
    int32_t RoleNo;
};

class TExpCodeResultObj : public TObject {
public:
    TExpCodeResultObj(int ANr, uint16_t AExpCode, uint16_t AStatus) : Nr(ANr), ExpCode(AExpCode), Status(AStatus) {}
    int Nr;            // position of the sentence in its expression type's sentence list
    uint16_t ExpCode;
    uint16_t Status;
};

class TExpCodeTupleNrObj : public TObject {
public:
    TExpCodeTupleNrObj(uint16_t ACode, uint16_t ATupleNo) : Code(ACode), TupleNo(ATupleNo) {}
    uint16_t Code;
    uint16_t TupleNo;
};

// ---- Stacks ----------------------------------------------------------------------------------------

// A stack of expression codes; index 0 is the bottom. The stack owns its TExpCodeObj items; the
// collection operations that would put foreign items in or drop items without freeing them are
// not offered.
class TExpCodeStack : public TStack {
public:
    TExpCodeStack() = default;
    explicit TExpCodeStack(uint16_t AStatus) : Status(AStatus) {}

    uint16_t Status = esResolved;

    // A new stack with the same codes in the same order and the same status (and, for a
    // TTupleNrObj, the same tuple number).
    virtual std::unique_ptr<TExpCodeStack> Clone() const;

    void PushCode(uint16_t Code);
    // Removes and frees the top item; nothing when empty.
    void PopCode();
    // Index 0..Count (0 = bottom), else ECollectionPosOutOfBounds.
    void InsertCode(int16_t Index, uint16_t Code);
    bool ContainsCode(uint16_t Code) const;

    // The code at Index (0..Count-1, else ECollectionPosOutOfBounds).
    uint16_t Code(int16_t Index) const;
    // The codes bottom to top.
    std::vector<uint16_t> Codes() const;

protected:
    void CopyCodesFrom(const TExpCodeStack &Source);

private:
    using TStack::Pop;
    using TStack::Push;
    using TCollection::Add;
    using TCollection::Clear;
    using TCollection::DeleteAt;
    using TCollection::InsertAt;
    using TCollection::Remove;
};

// A code stack of a population sentence, with its tuple number.
class TTupleNrObj : public TExpCodeStack {
public:
    explicit TTupleNrObj(uint16_t AStatus = esResolved) : TExpCodeStack(AStatus) {}
    uint16_t TupleNo = NoTupleNo;

    std::unique_ptr<TExpCodeStack> Clone() const override;
    std::unique_ptr<TTupleNrObj> CloneTuple() const;
};

// A stack of (code, tuple number) pairs, owned.
class TExpCodeTupleStack : public TStack {
public:
    void PushPair(uint16_t Code, uint16_t TupleNo);
    // Removes and frees the top pair; nothing when empty.
    void PopPair();
    // True when some item holds both that code and that tuple number.
    bool ContainsPair(uint16_t Code, uint16_t TupleNo) const;

private:
    using TStack::Pop;
    using TStack::Push;
    using TCollection::Add;
    using TCollection::Clear;
    using TCollection::DeleteAt;
    using TCollection::InsertAt;
    using TCollection::Remove;
};

// A holder of a code together with its own copy of a code stack.
class TExpCodeStackObj : public TObject {
public:
    // Value and a new TExpCodeStack with Stack's codes in the same order and Stack's status.
    TExpCodeStackObj(uint16_t AValue, const TExpCodeStack &AStack);
    uint16_t Value;
    std::unique_ptr<TExpCodeStack> Stack;
};

// ---- String lists of rendered sentences ------------------------------------------------------------

namespace expcodes_detail {
inline std::unique_ptr<TExpCodeStack> CopyOf(const TExpCodeStack &S) { return S.Clone(); }
inline std::unique_ptr<TTupleNrObj> CopyOf(const TTupleNrObj &S) { return S.CloneTuple(); }
} // namespace expcodes_detail

// Lines of text, each with a code stack of type StackT. Every line has a stack: adding a line
// without one gives it a new empty stack of status 0.
template <class StackT> class TCodeStringList : public TObject {
public:
    using StackPtr = std::shared_ptr<const StackT>;

    TCodeStringList() = default;
    TCodeStringList(const TCodeStringList &) = delete;
    TCodeStringList &operator=(const TCodeStringList &) = delete;

    // True after creation; False for a list whose stacks are held by someone else too (the
    // sentence cache). Stacks are shared, so the flag decides nothing about freeing: a stack lives
    // as long as any list or cache holds it.
    bool OwnsObjects = true;

    int Count() const { return static_cast<int>(lines_.size()); }
    const std::string &Strings(int Index) const { return At(Index).Text; }
    void SetString(int Index, const std::string &S) { At(Index).Text = S; }
    // The line's stack, read-only.
    const StackT &Stack(int Index) const { return *At(Index).Stack; }
    // A share of the line's stack that stays valid after the list and the cache are gone.
    StackPtr SharedStack(int Index) const { return At(Index).Stack; }
    // The line's stack for changing; the line first gets its own copy when the stack is shared.
    StackT &MutableStack(int Index) { return Own(At(Index)); }

    // Adds a line sharing Stack with whoever else holds it.
    int Add(const std::string &Text, StackPtr Stack)
    {
        if (!Stack)
            return Add(Text);
        lines_.push_back(Line{Text, std::move(Stack), false});
        return Count() - 1;
    }
    // Adds a line that owns Stack (a new empty one when none is given).
    int Add(const std::string &Text, std::unique_ptr<StackT> Stack = nullptr)
    {
        if (!Stack)
            Stack = std::make_unique<StackT>();
        lines_.push_back(Line{Text, StackPtr(std::move(Stack)), true});
        return Count() - 1;
    }
    void Delete(int Index)
    {
        At(Index);
        lines_.erase(lines_.begin() + Index);
    }
    void Clear() { lines_.clear(); }

    // Moves every line with its stack to the end of this list; Source is left empty.
    void TakeLinesFrom(TCodeStringList &Source)
    {
        if (&Source == this)
            return;
        for (Line &l : Source.lines_)
            lines_.push_back(std::move(l));
        Source.lines_.clear();
    }

    // Every line followed by Text (cut at 255); an empty list gets one line holding Text with a
    // new empty stack of status 0.
    void AppendToAll(const std::string &Text)
    {
        if (lines_.empty()) {
            Add(Cut(Text));
            return;
        }
        for (Line &l : lines_)
            l.Text = Cut(l.Text + Text);
    }

    void InsertCodeInAll(int16_t Index, uint16_t Code)
    {
        for (Line &l : lines_)
            Own(l).InsertCode(Index, Code);
    }

    // Raises every line's status: 1 overrides everything, 2 only 0, 0 changes nothing.
    void SetStatus(uint16_t Status)
    {
        for (Line &l : lines_) {
            uint16_t cur = l.Stack->Status;
            if (Status == esUnknownPart || (cur == esResolved && Status != esResolved)) {
                if (cur != Status)
                    Own(l).Status = Status;
            }
        }
    }

    // An empty list takes Source's lines (Source is left empty). Otherwise every line is replaced
    // by its combinations with Source's lines, this list's line varying slowest; Source keeps its
    // lines. An empty Source therefore empties a non-empty list.
    void Multiply(TCodeStringList &Source)
    {
        if (lines_.empty()) {
            TakeLinesFrom(Source);
            return;
        }
        std::vector<Line> src = Source.lines_; // shares only; Source may be this list
        std::vector<Line> out;
        out.reserve(lines_.size() * src.size());
        for (const Line &a : lines_)
            for (const Line &b : src)
                out.push_back(Line{Cut(a.Text + b.Text), Combine(*a.Stack, *b.Stack), true});
        lines_.swap(out);
    }

protected:
    struct Line {
        std::string Text;
        StackPtr Stack;
        bool Made; // the stack was made for this list, not handed in from outside
    };

    static std::string Cut(std::string S)
    {
        if (S.size() > MaxExpLineText)
            S.resize(MaxExpLineText);
        return S;
    }

    // A new stack with A's codes and then B's, status 1 when either is 1, else 2 when either is 2.
    static StackPtr Combine(const StackT &A, const StackT &B)
    {
        auto r = std::make_unique<StackT>();
        for (int16_t i = 0; i < A.Count(); ++i)
            r->PushCode(A.Code(i));
        for (int16_t i = 0; i < B.Count(); ++i)
            r->PushCode(B.Code(i));
        if (B.Status == esUnknownPart)
            r->Status = esUnknownPart;
        else if (B.Status == esResolved)
            r->Status = A.Status;
        else
            r->Status = A.Status != esResolved ? A.Status : esRecursive;
        return StackPtr(std::move(r));
    }

    // A stack made for the list and held by no one else is changed in place; any other is copied
    // first, so the change reaches no other holder.
    StackT &Own(Line &L)
    {
        if (!L.Made || L.Stack.use_count() != 1) {
            L.Stack = StackPtr(expcodes_detail::CopyOf(*L.Stack));
            L.Made = true;
        }
        return const_cast<StackT &>(*L.Stack);
    }

    Line &At(int Index)
    {
        if (Index < 0 || Index >= Count())
            throw ECollectionPosOutOfBounds();
        return lines_[static_cast<size_t>(Index)];
    }
    const Line &At(int Index) const
    {
        if (Index < 0 || Index >= Count())
            throw ECollectionPosOutOfBounds();
        return lines_[static_cast<size_t>(Index)];
    }

    std::vector<Line> lines_;
};

// Sentences of an expression type; each line's stack lists the object type expression codes that
// were chosen for it.
class TExpStringList : public TCodeStringList<TExpCodeStack> {};

// Sentences of a population; each line's stack carries its tuple number as well.
class TTupleNrStringList : public TCodeStringList<TTupleNrObj> {
public:
    void SetTupleNo(uint16_t TupleNo)
    {
        for (Line &l : lines_)
            if (l.Stack->TupleNo != TupleNo)
                Own(l).TupleNo = TupleNo;
    }
};
