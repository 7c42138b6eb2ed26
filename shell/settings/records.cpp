/*
 * Moves the settings records between memory and their stream forms. A Load takes the fields in the
 * order the matching Store puts them, and strings pass through the fixed-string helpers with the
 * same capacity both ways, so changing one side alone shifts what follows in the stream. Window
 * records check the byte counts themselves and name the failing field; project options go through
 * one block.
 */
#include "platform/binio.h"
#include "shell/settings/buttonobject.h"
#include "shell/settings/fixedstring.h"
#include "shell/settings/projectoptions.h"
#include "shell/settings/toolobject.h"
#include "shell/settings/windowobject.h"

void TWindowObject::Load(TStream &Stream)
{
    uint8_t b[8];
    if (Stream.Read(b, 2) != 2)
        throw EStreamError("WindowObject.WindowID");
    // The cast restores the sign: 0xFFFB read from the stream becomes -5. WindowID is set before
    // the bounds are read, so a stream that ends in between leaves the new id with the old bounds.
    WindowID = static_cast<int16_t>(binio::get16(b));
    if (Stream.Read(b, 8) != 8)
        throw EStreamError("WindowObject.WindowBounds");
    WindowBounds.Left = static_cast<int16_t>(binio::get16(b));
    WindowBounds.Top = static_cast<int16_t>(binio::get16(b + 2));
    WindowBounds.Right = static_cast<int16_t>(binio::get16(b + 4));
    WindowBounds.Bottom = static_cast<int16_t>(binio::get16(b + 6));
}

void TWindowObject::Store(TStream &Stream) const
{
    uint8_t b[8];
    binio::put16(b, static_cast<uint16_t>(WindowID));
    if (Stream.Write(b, 2) != 2)
        throw EStreamError("WindowObject.WindowID");
    binio::put16(b, static_cast<uint16_t>(WindowBounds.Left));
    binio::put16(b + 2, static_cast<uint16_t>(WindowBounds.Top));
    binio::put16(b + 4, static_cast<uint16_t>(WindowBounds.Right));
    binio::put16(b + 6, static_cast<uint16_t>(WindowBounds.Bottom));
    if (Stream.Write(b, 8) != 8)
        throw EStreamError("WindowObject.WindowBounds");
}

// The name is cut here to the capacity that Store later passes for its field.
TButtonObject::TButtonObject(const std::string &AControlName, bool AIsSeparator, QWidget *AControl)
    : Control(AControl), ControlName(CutString(AControlName, ButtonNameCapacity)), IsSeparator(AIsSeparator)
{
}

void TButtonObject::Load(TStream &Stream)
{
    ControlName = ReadFixedString(Stream, ButtonNameCapacity);
    // A byte other than 1 loads as false and is therefore stored back as 0.
    IsSeparator = binio::ReadU8(Stream) == 1;
    // The widget pointer has no stream form, so a loaded button starts unattached.
    Control = nullptr;
}

void TButtonObject::Store(TStream &Stream) const
{
    WriteFixedString(Stream, ControlName, ButtonNameCapacity);
    binio::WriteU8(Stream, IsSeparator ? 1 : 0);
}

// AWorkingDir comes before AHint here, while the stream has Hint first. Both are strings, so
// swapped arguments would compile.
TToolObject::TToolObject(const std::string &ATitle, const std::string &AProgramName, const std::string &AWorkingDir,
                         const std::string &AHint, int16_t ARunStyle)
    : Title(CutString(ATitle, ToolTitleCapacity)), ProgramName(CutString(AProgramName, ToolProgramCapacity)),
      Hint(CutString(AHint, ToolHintCapacity)), WorkingDir(CutString(AWorkingDir, ToolWorkingDirCapacity)),
      RunStyle(ARunStyle)
{
}

void TToolObject::Load(TStream &Stream)
{
    Title = ReadFixedString(Stream, ToolTitleCapacity);
    ProgramName = ReadFixedString(Stream, ToolProgramCapacity);
    Hint = ReadFixedString(Stream, ToolHintCapacity);
    WorkingDir = ReadFixedString(Stream, ToolWorkingDirCapacity);
    // The value is kept without a range check; ToolShowState maps unknown styles to normal.
    RunStyle = binio::ReadI16(Stream);
}

void TToolObject::Store(TStream &Stream) const
{
    WriteFixedString(Stream, Title, ToolTitleCapacity);
    WriteFixedString(Stream, ProgramName, ToolProgramCapacity);
    WriteFixedString(Stream, Hint, ToolHintCapacity);
    WriteFixedString(Stream, WorkingDir, ToolWorkingDirCapacity);
    binio::WriteI16(Stream, RunStyle);
}

void TProjectOptions::Load(TStream &Stream)
{
    uint8_t b[13];
    // One read for the whole record: a short stream raises before a member has changed.
    Stream.ReadBuffer(b, 13);
    QEPreserveCapital = b[0];
    QEAutoRoleAssign = b[1];
    QEConfirmExps = b[2];
    QEConfirmLabels = b[3];
    GLRDatatypes = b[4];
    GLRClearPop = b[5];
    GLRAutoColFix = b[6];
    GLRAutoKey = b[7];
    ColumnNameAlgo = b[8];
    FactDocTuples = static_cast<int16_t>(binio::get16(b + 9));
    TableDocTuples = static_cast<int16_t>(binio::get16(b + 11));
}

void TProjectOptions::Store(TStream &Stream) const
{
    // The nine initialisers fill b[0] to b[8]; the two words then take 9-10 and 11-12.
    uint8_t b[13] = {QEPreserveCapital, QEAutoRoleAssign, QEConfirmExps, QEConfirmLabels, GLRDatatypes,
                     GLRClearPop,       GLRAutoColFix,    GLRAutoKey,    ColumnNameAlgo};
    binio::put16(b + 9, static_cast<uint16_t>(FactDocTuples));
    binio::put16(b + 11, static_cast<uint16_t>(TableDocTuples));
    Stream.WriteBuffer(b, 13);
}
