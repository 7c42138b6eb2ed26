// The diagram file: header of kind 2, then the body (view positions, style, zoom unit, inter
// constraints, object and fact type elements, text blocks, relation lines, the four panels).

#include <algorithm>
#include <sys/stat.h>

#include "diagram/canvas/drawing.h"
#include "diagram/elements/fact.h"
#include "diagram/elements/infoblock.h"
#include "diagram/elements/interconstraint.h"
#include "diagram/elements/label.h"
#include "diagram/elements/otft.h"
#include "diagram/elements/recordio.h"
#include "diagram/elements/relation.h"
#include "engine/classreg.h"
#include "engine/fileheader.h"
#include "engine/services.h"
#include "platform/atomicfile.h"
#include "platform/stream.h"

using namespace elementio;

namespace {
// Class references of the diagram's stream class ids.
const TMetaClass DNomFactClass("TDNomFact", nullptr);
const TMetaClass DFactClass("TDFact", nullptr);
const TMetaClass DLabelClass("TDLabel", nullptr);
const TMetaClass DInterUnicityClass("TDInterUnicity", nullptr);
const TMetaClass DInterMandatoryClass("TDInterMandatory", nullptr);
const TMetaClass DInterExclusiveClass("TDInterExclusive", nullptr);
const TMetaClass DInterEqualityClass("TDInterEquality", nullptr);
const TMetaClass DInterNumberClass("TDInterNumber", nullptr);

constexpr int16_t idNomFact = 101, idFact = 102, idLabel = 103;

// The smallest OTFT record: base record, empty name, IGId, half axes.
constexpr int MinOTFTRecord = 2 + 8 + 1 + 4 + 2 + 2;
// The smallest text block record: base record, empty line list, frame byte.
constexpr int MinTextBlockRecord = 8 + 2 + 1;

int16_t ClassIdOf(const TDOTFT &e)
{
    switch (e.OTFTClass()) {
    case TDOTFTClass::NomFact:
        return idNomFact;
    case TDOTFTClass::Fact:
        return idFact;
    case TDOTFTClass::Label:
        return idLabel;
    default:
        throw EDrawingSaveError("");
    }
}

// Sets a flag for a span, cleared on every way out.
class TFlagSpan {
public:
    explicit TFlagSpan(bool &Flag) : f_(Flag) { f_ = true; }
    ~TFlagSpan() { f_ = false; }
    TFlagSpan(const TFlagSpan &) = delete;
    TFlagSpan &operator=(const TFlagSpan &) = delete;

private:
    bool &f_;
};

// Record positions relative to the view for the length of a body.
class TRecordOffset {
public:
    TRecordOffset(TDDrawingContext &C, int X, int Y) : c_(C)
    {
        c_.RecordOffsetX = X;
        c_.RecordOffsetY = Y;
    }
    ~TRecordOffset()
    {
        c_.RecordOffsetX = 0;
        c_.RecordOffsetY = 0;
    }
    TRecordOffset(const TRecordOffset &) = delete;
    TRecordOffset &operator=(const TRecordOffset &) = delete;

private:
    TDDrawingContext &c_;
};

bool ReadOnlyFile(const std::string &FileName)
{
    struct stat st;
    if (::stat(FileName.c_str(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
} // namespace

void TDrawing::RegisterDiagramClasses()
{
    if (!ClassTypes)
        return;
    ClassTypes->Register(&DNomFactClass, idNomFact);
    ClassTypes->Register(&DFactClass, idFact);
    ClassTypes->Register(&DLabelClass, idLabel);
    ClassTypes->Register(&DInterUnicityClass, idInterUnicity);
    ClassTypes->Register(&DInterMandatoryClass, idInterMandatory);
    ClassTypes->Register(&DInterExclusiveClass, idInterExclusive);
    ClassTypes->Register(&DInterEqualityClass, idInterEquality);
    ClassTypes->Register(&DInterNumberClass, idInterNumber);
}

void TDrawing::WriteBody(TStream &Stream)
{
    WriteInt16(Stream, int16_t(HorzPosition()));
    WriteInt16(Stream, int16_t(VertPosition()));
    TRecordOffset offset(Context, HorzPosition(), VertPosition());
    Style.SaveToStream(Stream);
    WriteInt16(Stream, int16_t(Zoom));
    InterConstraints->Store(Stream);

    std::vector<const TDOTFT *> otfts;
    std::vector<const TDTextBlock *> blocks;
    for (const auto &e : Elements()) {
        if (auto *o = dynamic_cast<const TDOTFT *>(e.get()))
            otfts.push_back(o);
        else if (auto *b = dynamic_cast<const TDTextBlock *>(e.get()))
            blocks.push_back(b);
    }
    // In the order the elements were made: sending one to the back does not reorder the file.
    auto made = [](const TDGraphicContainer *a, const TDGraphicContainer *b) {
        return a->CreationOrder < b->CreationOrder;
    };
    std::stable_sort(otfts.begin(), otfts.end(), made);
    std::stable_sort(blocks.begin(), blocks.end(), made);
    WriteInt16(Stream, int16_t(otfts.size()));
    for (const TDOTFT *o : otfts) {
        WriteInt16(Stream, ClassIdOf(*o));
        o->Store(Stream);
    }
    WriteInt16(Stream, int16_t(blocks.size()));
    for (const TDTextBlock *b : blocks)
        b->Store(Stream);
    Relations->Store(Stream);
    SubSetsPanel->Store(Stream);
    DataTypesPanel->Store(Stream);
    SubTypesPanel->Store(Stream);
    InfoPanel->Store(Stream);
}

void TDrawing::ReadBody(TStream &Stream)
{
    TFlagSpan loading(Loading);
    const int horz = ReadInt16(Stream);
    const int vert = ReadInt16(Stream);
    SetHorzPosition(horz);
    SetVertPosition(vert);
    Style.LoadFromStream(Stream);
    uint8_t zb[2];
    if (Stream.Read(zb, 2) != 2)
        throw EDrawingConfigCorrupt("");
    const int zoom = int16_t(uint16_t(zb[0] | zb[1] << 8));
    // Sizes derive from the unit; a unit below the geometry's floor cannot be laid out.
    if (zoom < 4)
        throw EDrawingCorrupt("");
    Style.FontZoom = int16_t(zoom);
    const int oldZoom = Zoom;
    if (zoom != oldZoom)
        SetZoomUnit(zoom, false);

    // Stored positions are relative to the view the file was written with.
    TRecordOffset offset(Context, HorzPosition(), VertPosition());
    InterConstraints->Load(Stream);

    const int16_t n = ReadCount(Stream, MinOTFTRecord);
    struct TSuspend {
        TDRelations &r;
        ~TSuspend() { r.Suspended = false; }
    } suspend{*Relations};
    Relations->Suspended = true;
    {
        TFlagSpan zooming(Context.Zooming);
        for (int i = 0; i < n; ++i) {
            // Only the three element classes belong here; any other id, registered for another
            // format or not at all, makes the file corrupt.
            const int16_t id = ReadInt16(Stream);
            if (id == idNomFact)
                Add(TDNomFact::LoadNomFact(Stream, nullptr, Context));
            else if (id == idFact)
                Add(TDFact::LoadFact(Stream, nullptr, Context));
            else if (id == idLabel)
                Add(TDLabel::LoadLabel(Stream, nullptr, Context));
            else
                throw EClassRegUnknownClass();
        }
    }
    const int16_t t = ReadCount(Stream, MinTextBlockRecord);
    for (int i = 0; i < t; ++i)
        Add(TDTextBlock::LoadBlock(Stream, nullptr, Context));
    Relations->Suspended = false;
    Relations->Load(Stream);
    SubSetsPanel->LoadState(Stream);
    DataTypesPanel->LoadState(Stream);
    SubTypesPanel->LoadState(Stream);
    InfoPanel->LoadState(Stream);
    Style.SetZoom(int16_t(Preview() ? 49 : 37));
    if (zoom != oldZoom)
        SetZoom(oldZoom);
    else
        Relations->RelayoutAll();
}

void TDrawing::LoadFromFile(const std::string &FileName)
{
    TBusyCursor busy;
    try {
        ClearElements();
        // The old header goes; a fresh one stands in until the file's is read, so that a failed
        // load never leaves the drawing without one.
        Header = std::make_unique<TIGDHeader>();
        TMemoryStream ms;
        ms.LoadFromFile(FileName);
        ms.Seek(0, soFromBeginning);
        Header = TIGDHeader::Load(ms);
        ReadBody(ms);
    } catch (const EInvalidStream &) {
        throw;
    } catch (const EInvalidStreamVersion &) {
        throw;
    } catch (const EFOpenError &) {
        throw EDrawingLoadError(FileName);
    } catch (const EStreamError &) {
        throw EDrawingCorrupt(FileName);
    }
    Modified = false;
}

void TDrawing::SaveToFile(const std::string &FileName)
{
    TBusyCursor busy;
    try {
        if (ReadOnlyFile(FileName))
            throw EFCreateError(FileName);
        // Written beside the target and renamed over it only when complete: a failed save leaves
        // the old file as it was.
        SaveFileAtomically(FileName, [this](TStream &s) {
            WriteFileHeader(*Header, s);
            WriteBody(s);
        });
    } catch (const EInvalidStream &) {
        throw;
    } catch (const EInvalidStreamVersion &) {
        throw;
    } catch (const EFCreateError &) {
        throw EDrawingCreateError(FileName);
    } catch (const EStreamError &) {
        throw EDrawingSaveError(FileName);
    }
    Modified = false;
}
