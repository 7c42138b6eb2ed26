#pragma once
// Queries: views that show only the source records a test accepts, kept in a result list of their
// own in the order of the view's index.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/mdbview.h"

class TMQuery : public TMTableView {
public:
    // First phase only: descendants are made with MakeView, which also runs Init.
    TMQuery(const std::string &AName, TMTableBase *ASource) : TMTableView(AName, ASource) {}
    // Drops a pending edit, frees the result list (not its records), then tears the view down.
    // Owners that want a pending edit written call Close first, while the descendant's test is
    // still there.
    ~TMQuery() override;

    // The view's second phase, then an empty result list. The query shows records only after its
    // owner's first Refresh, Requery or SetIndexNo.
    void Init() override;

    // Rebuilds the result list from the source in the source's order; with Notify the links are
    // told. Two accepted records with equal keys under the current index raise the list's index
    // violation and leave the result list empty.
    virtual void Requery(bool Notify);
    // The test a descendant supplies.
    virtual bool Accepts(const TMRecord *Record) = 0;

    TMRecord *Records(int16_t Pos) const override;
    int16_t RecordCount() const override;
    int16_t IndexOf(const TMRecord *Record) const override;
    bool Find(const TMBase *Key, int16_t &Pos) const override;
    // Only accepted records go in ("Record not accepted by view." otherwise).
    int16_t Insert(TMRecord *Record) override;
    void SetIndexNo(int16_t No) override;
    void SetIndexName(const std::string &AName) override;
    void Refresh() override;

    void ClearResult();
    void AddResult(TMRecord *Record);

    // References to source records; the list never frees them.
    struct TRefListDeleter {
        void operator()(TMList *List) const;
    };
    std::unique_ptr<TMList, TRefListDeleter> Results;

protected:
    // Also takes the records that left the source's table out of the result list, so that nothing
    // freed is handed out or compared before the query is refreshed.
    void DropDeparted() override;

private:
    void Rekey();
};
