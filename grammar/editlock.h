#pragma once
// The edit lock of the open grammar. Two independent states: the lock, held by at most one editing
// operation under a holder name that is shown to anyone refused; and the read-only state, set while
// the grammar has been transformed by GLR. Every change of either state is broadcast on
// DatabaseStation (rmEditorLocked, rmEditorUnlocked) with the lock as sender, after the change.
#include <cstdint>
#include <string>

#include "platform/exceptions.h"

class EEdLocker : public Exception {
public:
    using Exception::Exception;
};

// The lock or the read-only state cannot be taken.
class EEdCouldNotReserveLock : public EEdLocker {
public:
    using EEdLocker::EEdLocker;
};

// An operation was refused.
class EEdLocked : public EEdLocker {
public:
    using EEdLocker::EEdLocker;
};

// Longest holder name kept; longer names are cut.
constexpr size_t EditLockNameLength = 40;

// What the read-only state follows: whether GLR has transformed the open grammar. The grammar
// database implements it (its registry entry "Main_GLRTouched" reads exactly "Yes").
class TGLRMark {
public:
    virtual ~TGLRMark() = default;
    virtual bool IsGLRTouched() const = 0;
};

class TEditorLocker {
public:
    TEditorLocker() = default;
    TEditorLocker(const TEditorLocker &) = delete;
    TEditorLocker &operator=(const TEditorLocker &) = delete;

    // Takes the lock under Name (cut to 40 characters). Refused while the lock is held, by anyone
    // under any name, and, with CheckReadOnly, while the grammar is read-only; a refusal changes
    // nothing and raises EEdCouldNotReserveLock when RaiseOnFail, else returns false.
    bool Lock(const std::string &Name, bool CheckReadOnly, bool RaiseOnFail);
    // Releases the lock whoever holds it; nothing (and no broadcast) when it is free. Editing code
    // holds the lock through TEditLockHolder (or UnlockHolder), which releases only its own holding.
    void Unlock();
    // Sets the read-only state; a held lock stays held. Refused when already read-only
    // (EEdCouldNotReserveLock when RaiseOnFail, else false, and no broadcast).
    bool SetReadOnly(bool RaiseOnFail);
    // Clears the read-only state; nothing when it is not set.
    void ClearReadOnly();
    // True when an operation must be refused: the lock is held (tested first), or the grammar is
    // read-only and CheckReadOnly. With RaiseOnFail a refusal raises EEdLocked instead.
    bool CheckOperation(bool CheckReadOnly, bool RaiseOnFail) const;

    const std::string &GetLockedBy() const { return LockedBy; }
    bool IsReadOnly() const { return ReadOnly; }
    bool IsLocked() const { return Locked; }

    // Makes the read-only state follow the grammar's GLR mark: set silently (no refusal) when
    // touched, cleared otherwise. The grammar calls it after loading and whenever its list of atomic
    // actions changes, so undoing the GLR action lifts the read-only state again.
    void FollowGLRMark(const TGLRMark &Grammar);

    // Identifies the current holding: a new number with every lock taken, 0 while free.
    uint32_t HolderToken() const { return Locked ? Token : 0; }
    // Releases the lock only for the holding that Holding names; a refused caller's 0 or a stale
    // token of an earlier holding changes nothing. True when it released the lock.
    bool UnlockHolder(uint32_t Holding);

private:
    friend class TEditLockHolder;
    // Lock; the new holding's token, 0 when refused without raising.
    uint32_t TakeLock(const std::string &Name, bool CheckReadOnly, bool RaiseOnFail);
    void Broadcast(int16_t Msg);

    std::string LockedBy;
    bool Locked = false;
    bool ReadOnly = false;
    uint32_t Token = 0;
};

// One holding of the lock for a scope: takes the lock in the constructor (raising on refusal, so a
// refused caller never holds it) and releases it when the scope ends, also after an exception, but
// only while the lock is still this holding's.
class TEditLockHolder {
public:
    TEditLockHolder(TEditorLocker &Locker, const std::string &Name, bool CheckReadOnly);
    ~TEditLockHolder() { Release(); }
    TEditLockHolder(const TEditLockHolder &) = delete;
    TEditLockHolder &operator=(const TEditLockHolder &) = delete;

    void Release();
    bool Holds() const { return token_ != 0 && locker_.HolderToken() == token_; }

private:
    TEditorLocker &locker_;
    uint32_t token_ = 0;
};

// The one edit lock of the program; lives from InitEditorLocker to DoneEditorLocker.
extern TEditorLocker *EditorLocker;

// Creates EditorLocker (after the options and the configuration, before the grammar's class
// registration); DoneEditorLocker frees it at program end.
void InitEditorLocker();
void DoneEditorLocker();
