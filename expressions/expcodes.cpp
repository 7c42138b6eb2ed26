/*
 * Implements the code stacks attached to rendered sentences and the pair stack that guards tuple
 * expansion against cycles. Items are created on push or insert and freed on pop, so callers deal
 * only in plain numbers. Copies are built by pushing the codes again from bottom to top, so no two
 * stacks share an item.
 */
#include "expressions/expcodes.h"

// ---- TExpCodeStack ---------------------------------------------------------------------------------

std::unique_ptr<TExpCodeStack> TExpCodeStack::Clone() const
{
    auto r = std::make_unique<TExpCodeStack>(Status);
    r->CopyCodesFrom(*this);
    return r;
}

void TExpCodeStack::CopyCodesFrom(const TExpCodeStack &Source)
{
    for (int16_t i = 0; i < Source.Count(); ++i)
        PushCode(Source.Code(i));
}

void TExpCodeStack::PushCode(uint16_t Code)
{
    TStack::Push(std::make_unique<TExpCodeObj>(Code));
}

void TExpCodeStack::PopCode()
{
    // The base Pop hands over the item, and the local owner frees it at the end of the function.
    std::unique_ptr<TObject> top(TStack::Pop());
}

void TExpCodeStack::InsertCode(int16_t Index, uint16_t Code)
{
    TCollection::InsertAt(Index, std::make_unique<TExpCodeObj>(Code));
}

bool TExpCodeStack::ContainsCode(uint16_t Code) const
{
    for (int16_t i = 0; i < Count(); ++i)
        if (this->Code(i) == Code)
            return true;
    return false;
}

uint16_t TExpCodeStack::Code(int16_t Index) const
{
    auto *o = dynamic_cast<const TExpCodeObj *>(Items(Index));
    // An item of another type reads as NoExpCode instead of failing.
    return o ? o->Code : NoExpCode;
}

std::vector<uint16_t> TExpCodeStack::Codes() const
{
    std::vector<uint16_t> r;
    r.reserve(static_cast<size_t>(Count()));
    for (int16_t i = 0; i < Count(); ++i)
        r.push_back(Code(i));
    return r;
}

// ---- TTupleNrObj -----------------------------------------------------------------------------------

std::unique_ptr<TExpCodeStack> TTupleNrObj::Clone() const
{
    // Overridden so that copying through a base reference keeps the tuple number.
    return CloneTuple();
}

std::unique_ptr<TTupleNrObj> TTupleNrObj::CloneTuple() const
{
    auto r = std::make_unique<TTupleNrObj>(Status);
    r->TupleNo = TupleNo;
    r->CopyCodesFrom(*this);
    return r;
}

// ---- TExpCodeTupleStack ----------------------------------------------------------------------------

void TExpCodeTupleStack::PushPair(uint16_t Code, uint16_t TupleNo)
{
    TStack::Push(std::make_unique<TExpCodeTupleNrObj>(Code, TupleNo));
}

void TExpCodeTupleStack::PopPair()
{
    std::unique_ptr<TObject> top(TStack::Pop());
}

bool TExpCodeTupleStack::ContainsPair(uint16_t Code, uint16_t TupleNo) const
{
    for (int16_t i = 0; i < Count(); ++i) {
        auto *p = dynamic_cast<const TExpCodeTupleNrObj *>(Items(i));
        // Both numbers must match in the same item; a code from one pair and a tuple number from
        // another do not count.
        if (p && p->Code == Code && p->TupleNo == TupleNo)
            return true;
    }
    return false;
}

// ---- TExpCodeStackObj ------------------------------------------------------------------------------

TExpCodeStackObj::TExpCodeStackObj(uint16_t AValue, const TExpCodeStack &AStack)
    : Value(AValue), Stack(std::make_unique<TExpCodeStack>(AStack.Status))
{
    // Copying code by code gives a plain TExpCodeStack even when AStack is a TTupleNrObj, whose
    // Clone would return its own type.
    for (int16_t i = 0; i < AStack.Count(); ++i)
        Stack->PushCode(AStack.Code(i));
}
