/*
 * Fills new table records through a callback before they are inserted, and copies the parts of an
 * expression or the pairs of an SC into plain lists. The lists hold values, not record pointers,
 * so a caller can change the tables while going through them. InsertSCPair builds on Put and keeps
 * a pair from appearing twice in one SC.
 */
#pragma once
// Helpers shared by the GLR sources: record insertion, part and pair lists, texts.
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "grammar/igaccess.h"
#include "grammar/igqueries.h"
#include "grammar/valuetexts.h"

namespace glrdetail {

using igaccess::Change;

inline constexpr size_t MaxPartText = 200;

inline std::string PlainText(const std::string &Text) { return Text == NullStringValue ? std::string() : Text; }

template <class T> void Put(TMTable &Table, const std::function<void(T &)> &Fill)
{
    std::unique_ptr<TMRecord> r = Table.NewRecord();
    Fill(static_cast<T &>(*r));
    Table.InsertOwned(r);
}

// The typed pointer is taken before the record is handed to the table, so the caller can still
// reach it after insertion.
template <class T> T *PutAndGet(TMTable &Table, const std::function<void(T &)> &Fill)
{
    std::unique_ptr<TMRecord> r = Table.NewRecord();
    auto *typed = static_cast<T *>(r.get());
    Fill(*typed);
    Table.InsertOwned(r);
    return typed;
}

struct TPartValue {
    int32_t Role;
    std::string Text;
};

inline std::vector<TPartValue> PartsOf(TIntExpParts &Parts, uint16_t Code)
{
    std::vector<TPartValue> list;
    TMSearchObj s;
    while (TIntExpPart *p = Parts.FindNextOfExpression(s, Code))
        list.push_back({p->Role, p->Text});
    return list;
}

struct TPairValue {
    uint16_t SC;
    int32_t From;
    int32_t To;
    // The SC number is left out: {1, 5, 9} equals {2, 5, 9}.
    bool operator==(const TPairValue &O) const { return From == O.From && To == O.To; }
};

inline std::vector<TPairValue> PairsOf(TIntSCParts &Parts, uint16_t SCNo)
{
    std::vector<TPairValue> list;
    TMSearchObj s;
    while (TIntSCPart *p = Parts.FindNextOfSC(s, SCNo))
        list.push_back({p->SCNo, p->FromRole, p->ToRole});
    return list;
}

// Inserts the pair unless the SC has it already.
inline void InsertSCPair(TSCParts &Parts, uint16_t SCNo, int32_t From, int32_t To)
{
    TMSearchObj s;
    while (TIntSCPart *p = Parts.FindNextOfSCAndFromRole(s, SCNo, From))
        if (p->ToRole == To)
            return;
    Put<TIntSCPart>(Parts, [&](TIntSCPart &p) { p.SetValues(SCNo, From, To); });
}



} // namespace glrdetail
