/*
 * Guards editing of the grammar with a lock and a separate read-only state, and announces each
 * change of either. Lock and TEditLockHolder both go through TakeLock, which numbers every
 * holding; UnlockHolder compares that number, whereas Unlock releases without asking who holds.
 * State is changed before the broadcast, so a listener that queries the locker sees the new state.
 */
#include "grammar/editlock.h"

#include "engine/radio.h"

TEditorLocker *EditorLocker = nullptr;

namespace {

const char *const LockedByMessage = "Could not enter edit mode!\rEditor is locked by: ";
const char *const ReadOnlyMessage = "Information Grammar is readonly";
const char *const OperationLockedMessage = "Operation could not be completed!\rEditor is locked by: ";
const char *const OperationReadOnlyMessage = "Operation could not be completed!\rInformation Grammar is readonly.";

} // namespace

void TEditorLocker::Broadcast(int16_t Msg)
{
    if (DatabaseStation)
        DatabaseStation->Broadcast(Msg, this);
}

bool TEditorLocker::Lock(const std::string &Name, bool CheckReadOnly, bool RaiseOnFail)
{
    return TakeLock(Name, CheckReadOnly, RaiseOnFail) != 0;
}

uint32_t TEditorLocker::TakeLock(const std::string &Name, bool CheckReadOnly, bool RaiseOnFail)
{
    // The holder name is not compared: the current holder is refused as well.
    if (Locked) {
        if (RaiseOnFail)
            throw EEdCouldNotReserveLock(LockedByMessage + LockedBy);
        return 0;
    }
    if (ReadOnly && CheckReadOnly) {
        if (RaiseOnFail)
            throw EEdCouldNotReserveLock(ReadOnlyMessage);
        return 0;
    }
    LockedBy = Name.substr(0, EditLockNameLength);
    Locked = true;
    // 0 means no holding, so the counter skips it when it wraps: after 4294967295 comes 1.
    if (++Token == 0)
        Token = 1;
    // Copied before the broadcast, because a listener could release the lock and take it anew,
    // which would change Token.
    const uint32_t holding = Token;
    Broadcast(rmEditorLocked);
    return holding;
}

void TEditorLocker::Unlock()
{
    if (!Locked)
        return;
    LockedBy.clear();
    Locked = false;
    Broadcast(rmEditorUnlocked);
}

bool TEditorLocker::UnlockHolder(uint32_t Holding)
{
    // With Token at 5, a holder that still has 4 gets false and the current holding stays.
    if (!Locked || Holding == 0 || Holding != Token)
        return false;
    Unlock();
    return true;
}

bool TEditorLocker::SetReadOnly(bool RaiseOnFail)
{
    if (ReadOnly) {
        if (RaiseOnFail)
            throw EEdCouldNotReserveLock(ReadOnlyMessage);
        return false;
    }
    ReadOnly = true;
    Broadcast(rmEditorLocked);
    return true;
}

void TEditorLocker::ClearReadOnly()
{
    if (!ReadOnly)
        return;
    ReadOnly = false;
    Broadcast(rmEditorUnlocked);
}

bool TEditorLocker::CheckOperation(bool CheckReadOnly, bool RaiseOnFail) const
{
    if (Locked) {
        if (RaiseOnFail)
            throw EEdLocked(OperationLockedMessage + LockedBy);
        // Here true means refused, the reverse of what Lock returns.
        return true;
    }
    if (ReadOnly && CheckReadOnly) {
        if (RaiseOnFail)
            throw EEdLocked(OperationReadOnlyMessage);
        return true;
    }
    return false;
}

void TEditorLocker::FollowGLRMark(const TGLRMark &Grammar)
{
    // When the state is already set, this call returns false without a second broadcast.
    if (Grammar.IsGLRTouched())
        SetReadOnly(false);
    else
        ClearReadOnly();
}

TEditLockHolder::TEditLockHolder(TEditorLocker &Locker, const std::string &Name, bool CheckReadOnly)
    : locker_(Locker)
{
    // Raises on refusal; the destructor of an object whose constructor threw does not run, so
    // nothing is released.
    token_ = locker_.TakeLock(Name, CheckReadOnly, true);
}

void TEditLockHolder::Release()
{
    if (token_ != 0)
        locker_.UnlockHolder(token_);
    token_ = 0;
}

void InitEditorLocker()
{
    if (!EditorLocker)
        EditorLocker = new TEditorLocker();
}

void DoneEditorLocker()
{
    delete EditorLocker;
    EditorLocker = nullptr;
}
