/*
 * Keeps the application's settings in memory and moves them to and from one binary configuration
 * file. Load fills the object with the file's contents or with defaults, and Save replaces the
 * file atomically. Both rest on ReadFromStream and WriteToStream, which must visit the fields in
 * exactly the same order because the file holds no field names. The option tables drive both
 * directions, and the record lists carry their own counts. A corrupt file or a failed save is
 * passed to OnError as a numeric code. InitAppConfig must run before AppConfig is used, and
 * DoneAppConfig ends its life.
 */
#include "shell/settings/config.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

#include "engine/services.h"
#include "engine/sysinfo.h"
#include "platform/atomicfile.h"
#include "platform/binio.h"
#include "platform/stream.h"
#include "shell/settings/options.h"
#include "shell/settings/settingspaths.h"

namespace {

// Written twice, after the signature and after the font. A mismatch in the first place means an
// old file, in the second a corrupt one.
constexpr int16_t ConfigFileVersion = 16;
const char ConfigFileSignature[] = "Tarvek ";
constexpr uint8_t ConfigFileSignatureLength = 7;

// The option bytes in file order.
uint8_t TConfig::*const OptionBytes[] = {
    &TConfig::GLRShowWarning,   &TConfig::DesktopAutoActivate,
    &TConfig::AutoSaveDesktop,  &TConfig::UndoAfterSave,
    &TConfig::ShowHints,        &TConfig::ToolbarVisible,
    &TConfig::StatusLineVisible, &TConfig::ShowWelcome,
    &TConfig::DesktopAutoOpen,  &TConfig::ProjectInfoVisible,
    &TConfig::IGViewerExpressionsVisible, &TConfig::ToolbarShowHints,
    &TConfig::ToolbarAlign,     &TConfig::QESpacesAsDots,
    &TConfig::QEPreserveCapital, &TConfig::QEAutoRoleAssign,
    &TConfig::QEEmptyExps,      &TConfig::QEConfirmExps,
    &TConfig::QEConfirmLabels,  &TConfig::QEAutoSync,
};
// An entry added or dropped here would shift each later field of the file, so the count is pinned
// to the layout.
static_assert(sizeof(OptionBytes) / sizeof(OptionBytes[0]) == 20);

uint8_t TConfig::*const GLRBytes[] = {
    &TConfig::GLRDatatypes, &TConfig::GLRClearPop,    &TConfig::GLRAutoColFix,
    &TConfig::GLRAutoKey,   &TConfig::ColumnNameAlgo, &TConfig::GLRAutoSync,
};

// Counts of the three record lists. A negative count, or one that the rest of the stream cannot
// hold, is a corrupt file.
int16_t ReadCount(TStream &Stream, int64_t RecordSize)
{
    int16_t n = binio::ReadI16(Stream);
    // RecordSize is 64 bits wide, so the product cannot overflow. A count of 10 tool records of
    // 615 bytes needs 6150 bytes left in the stream.
    if (n < 0 || n * RecordSize > Stream.Size() - Stream.Position())
        throw EStreamError();
    return n;
}

void WriteCount(TStream &Stream, size_t Count)
{
    // The count is stored as int16, so 32767 entries is the limit. A longer list raises before its
    // count or records are written.
    if (Count > 0x7FFF)
        throw EStreamError();
    binio::WriteI16(Stream, static_cast<int16_t>(Count));
}

// A record list: its count, then each record in its stream form.
template <class T>
void ReadRecords(TStream &Stream, int64_t RecordSize, std::vector<std::unique_ptr<T>> &List)
{
    for (int16_t i = 0, n = ReadCount(Stream, RecordSize); i < n; ++i) {
        // A record joins the list only after its own Load succeeded; if a later one raises, the
        // earlier ones stay in the list.
        auto record = std::make_unique<T>();
        record->Load(Stream);
        List.push_back(std::move(record));
    }
}

template <class T>
void WriteRecords(TStream &Stream, const std::vector<std::unique_ptr<T>> &List)
{
    WriteCount(Stream, List.size());
    for (const auto &record : List)
        record->Store(Stream);
}

// The low byte of the id decides, so that the rule holds whatever the high byte.
bool PositionOnly(int16_t WindowID)
{
    // Id 0x0106 has the low byte 6 and so counts as position-only, like id 6 itself.
    uint8_t low = static_cast<uint8_t>(WindowID & 0xFF);
    return low == 6 || low == 9 || low == 10 || (low >= 200 && low <= 250);
}

} // namespace

std::string ConfigErrorText(int16_t Code)
{
    switch (Code) {
    case cfgCannotCreate:
        return "Cannot create the config file.";
    case cfgCannotSave:
        return "Cannot save the config file (disk full?).";
    case cfgCorrupt:
        return "Config file is corrupt, using default settings.";
    default:
        return {};
    }
}

void ReportConfigError(int16_t Code) { UserDialogs().MessageDlg(ConfigErrorText(Code), mtError, mbOK); }

std::string ConfigFileName(const std::string &ConfigDir, const std::string &ProgramName)
{
    std::string name = ProgramName;
    size_t slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return JoinPath(ConfigDir, ChangeFileExt(name, ".cfg"));
}

// SetDefaults dereferences both styles and reads isWindows95_, so these are set in the initializer
// list, before the body runs. UsePrintStyle is set apart because SetDefaults leaves it alone.
TConfig::TConfig(std::string AFileName, bool IsWindows95)
    : FileName(std::move(AFileName)), DrawingStyle(std::make_unique<TDrawingConfiguration>()),
      PrintStyle(std::make_unique<TDrawingConfiguration>()), isWindows95_(IsWindows95)
{
    OnError = [](int16_t Code) { ReportConfigError(Code); };
    SetDefaults();
    UsePrintStyle = 0;
}

// Frees the owned records too, so pointers taken from Buttons, Tools or Windows are dead after
// SetDefaults or a successful read.
void TConfig::ClearLists()
{
    Buttons.clear();
    Tools.clear();
    Windows.clear();
    RecentProjects.Clear();
    AddFileHistory.Clear();
    SaveAsHistory.Clear();
    OpenProjectHistory.Clear();
    SaveProjectAsHistory.Clear();
}

void TConfig::SetDefaults()
{
    // Turns on the whole table first; the lines below then switch off the entries that start at 0.
    for (auto option : OptionBytes)
        this->*option = 1;
    QEPreserveCapital = 0;
    QEEmptyExps = 0;
    QEConfirmLabels = 0;
    QEAutoSync = 0;
    ToolbarAlign = 1;
    GLRDatatypes = 1;
    GLRClearPop = 0;
    GLRAutoColFix = 0;
    GLRAutoKey = 0;
    ColumnNameAlgo = 0;
    GLRAutoSync = 0;
    FactDocTuples = 1;
    TableDocTuples = 1;
    IGViewerShowPictures = 1;
    DrawingStyle->SetDefaults();
    PrintStyle->SetDefaults();

    ExpressionFont = TFont{};
    ExpressionFont.Color = 0;
    ExpressionFont.Size = 9;
    ExpressionFont.Name = "Fixedsys";
    ExpressionFont.Pitch = fpDefault;
    ExpressionFont.Style = 0;

    ClearLists();
    if (isWindows95_)
        Tools.push_back(std::make_unique<TToolObject>("&Windows Explorer", "EXPLORER", "", "Run: Windows Explorer", 0));
    else
        Tools.push_back(std::make_unique<TToolObject>("&Program Manager", "PROGMAN.EXE", "", "Run: Program Manager", 0));
    Tools.push_back(std::make_unique<TToolObject>("&Text Editor", "NOTEPAD.EXE", "", "Run: Simple text editor", 0));
}

void TConfig::ReadFromStream(TStream &Stream)
{
    uint8_t b[8];
    // The leading size must equal the size of the whole stream, which catches a truncated file
    // before any setting is changed. The stream must therefore hold one configuration and nothing
    // else.
    if (Stream.Read(b, 4) != 4 || static_cast<int64_t>(binio::get32(b)) != Stream.Size())
        throw EStreamError();

    Stream.ReadBuffer(b, 8);
    int16_t version = binio::ReadI16(Stream);
    // b[0] is the length byte, b[1] to b[7] the text. This check comes before ClearLists, so an
    // old file leaves the object as it was. A failure further down leaves it partly filled, and
    // the caller has to reset it, as Load does.
    if (b[0] != ConfigFileSignatureLength || std::string(reinterpret_cast<char *>(b + 1), 7) != ConfigFileSignature ||
        version != ConfigFileVersion)
        throw EOldConfigFile();

    ClearLists();
    for (auto option : OptionBytes)
        this->*option = binio::ReadU8(Stream);
    for (auto option : GLRBytes)
        this->*option = binio::ReadU8(Stream);
    FactDocTuples = binio::ReadI16(Stream);
    TableDocTuples = binio::ReadI16(Stream);
    // The stored byte was read with the option table and is dropped here, which keeps the value 0
    // in memory.
    QEEmptyExps = 0;
    IGViewerShowPictures = binio::ReadU8(Stream);
    if (ToolbarAlign < 1 || ToolbarAlign > 4 || ColumnNameAlgo > 1)
        throw EStreamError();

    // Read into a local so that ExpressionFont changes only after the name length, pitch and style
    // bits have passed.
    TFont font;
    StreamReadFont(font, Stream);
    if (font.Name.size() > MaxFontName || font.Pitch > fpFixed || (font.Style & ~0x0F) != 0)
        throw EStreamError();
    ExpressionFont = std::move(font);

    // The second version word shows that reading is still in step with the layout before the
    // counts are trusted.
    if (binio::ReadI16(Stream) != ConfigFileVersion)
        throw EStreamError();

    ReadRecords(Stream, ToolRecordSize, Tools);
    ReadRecords(Stream, 65, Buttons);
    ReadRecords(Stream, 10, Windows);

    StreamReadStrings(&RecentProjects, Stream);
    StreamReadStrings(&AddFileHistory, Stream);
    StreamReadStrings(&SaveAsHistory, Stream);
    StreamReadStrings(&OpenProjectHistory, Stream);
    StreamReadStrings(&SaveProjectAsHistory, Stream);

    DrawingStyle->LoadFromStream(Stream);
    PrintStyle->LoadFromStream(Stream);
    UsePrintStyle = binio::ReadU8(Stream);
}

void TConfig::WriteToStream(TStream &Stream) const
{
    int64_t start = Stream.Position();
    // Holds the place of the size, which is known only at the end, so the stream has to allow
    // seeking back.
    binio::WriteI32(Stream, 0);
    uint8_t sig[8] = {ConfigFileSignatureLength};
    std::copy(ConfigFileSignature, ConfigFileSignature + 7, sig + 1);
    Stream.WriteBuffer(sig, 8);
    binio::WriteI16(Stream, ConfigFileVersion);
    for (auto option : OptionBytes)
        binio::WriteU8(Stream, this->*option);
    for (auto option : GLRBytes)
        binio::WriteU8(Stream, this->*option);
    binio::WriteI16(Stream, FactDocTuples);
    binio::WriteI16(Stream, TableDocTuples);
    binio::WriteU8(Stream, IGViewerShowPictures);
    StreamWriteFont(ExpressionFont, Stream);
    binio::WriteI16(Stream, ConfigFileVersion);

    WriteRecords(Stream, Tools);
    WriteRecords(Stream, Buttons);
    WriteRecords(Stream, Windows);

    StreamWriteStrings(&RecentProjects, Stream);
    StreamWriteStrings(&AddFileHistory, Stream);
    StreamWriteStrings(&SaveAsHistory, Stream);
    StreamWriteStrings(&OpenProjectHistory, Stream);
    StreamWriteStrings(&SaveProjectAsHistory, Stream);
    DrawingStyle->SaveToStream(Stream);
    PrintStyle->SaveToStream(Stream);
    binio::WriteU8(Stream, UsePrintStyle);

    // With start 0 and 5000 bytes written, 5000 goes into the first four bytes. The final Seek
    // leaves the position after the data.
    int64_t size = Stream.Size() - start;
    Stream.SetPosition(start);
    binio::WriteI32(Stream, static_cast<int32_t>(size));
    Stream.Seek(0, soFromEnd);
}

void TConfig::Load()
{
    FileUnreadable = false;
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(FileName, fmOpenRead);
    } catch (...) {
        struct stat st {};
        // A file that exists but cannot be opened sets the flag, a missing one does not; both give
        // defaults without a message.
        FileUnreadable = ::stat(FileName.c_str(), &st) == 0;
        SetDefaults();
        return;
    }
    // EOldConfigFile needs its own handler ahead of the general one, or an old file would be
    // reported as corrupt.
    try {
        ReadFromStream(*file);
    } catch (const EOldConfigFile &) {
        SetDefaults();
    } catch (...) {
        SetDefaults();
        if (OnError)
            OnError(cfgCorrupt);
    }
}

void TConfig::Save()
{
    // Becomes true once WriteToStream has returned, so a create error raised after that point is
    // reported as 1001 instead of 1000.
    bool written = false;
    try {
        std::string dir = ExtractDir(FileName);
        if (!dir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
        }
        SaveFileAtomically(FileName, [&](TStream &s) {
            WriteToStream(s);
            written = true;
        });
        FileUnreadable = false;
    } catch (const EFCreateError &) {
        if (OnError)
            OnError(written ? cfgCannotSave : cfgCannotCreate);
    } catch (const EStreamError &) {
        if (OnError)
            OnError(cfgCannotSave);
    }
}

void TConfig::GetWindowPlacement(int16_t WindowID, TWindowRect &Bounds)
{
    if (WindowID < 0)
        return;
    for (const auto &w : Windows) {
        if (w->WindowID != WindowID)
            continue;
        if (PositionOnly(WindowID)) {
            // The size comes from the caller and the corner from the entry: Bounds 10,10,110,60
            // with a stored corner 200,100 become 200,100,300,150.
            int width = Bounds.Right - Bounds.Left;
            int height = Bounds.Bottom - Bounds.Top;
            Bounds.Left = w->WindowBounds.Left;
            Bounds.Top = w->WindowBounds.Top;
            Bounds.Right = static_cast<int16_t>(Bounds.Left + width);
            Bounds.Bottom = static_cast<int16_t>(Bounds.Top + height);
        } else {
            Bounds = w->WindowBounds;
        }
        return;
    }
    // A first query registers the caller's rectangle, so a later Save stores it even without a
    // call to SetWindowPlacement.
    Windows.push_back(std::make_unique<TWindowObject>(WindowID, Bounds));
}

void TConfig::SetWindowPlacement(int16_t WindowID, const TWindowRect &Bounds)
{
    if (WindowID < 0)
        return;
    for (const auto &w : Windows) {
        if (w->WindowID == WindowID) {
            w->WindowBounds = Bounds;
            return;
        }
    }
    Windows.push_back(std::make_unique<TWindowObject>(WindowID, Bounds));
}

// Must cover the same fields as SetDefaultProjectOptions, or a value set there would not come back
// here. GLRAutoSync and QEAutoSync are not part of the set.
TProjectOptions TConfig::DefaultProjectOptions() const
{
    TProjectOptions o;
    o.QEPreserveCapital = QEPreserveCapital;
    o.QEAutoRoleAssign = QEAutoRoleAssign;
    o.QEConfirmExps = QEConfirmExps;
    o.QEConfirmLabels = QEConfirmLabels;
    o.GLRDatatypes = GLRDatatypes;
    o.GLRClearPop = GLRClearPop;
    o.GLRAutoColFix = GLRAutoColFix;
    o.GLRAutoKey = GLRAutoKey;
    o.ColumnNameAlgo = ColumnNameAlgo;
    o.FactDocTuples = FactDocTuples;
    o.TableDocTuples = TableDocTuples;
    return o;
}

void TConfig::SetDefaultProjectOptions(const TProjectOptions &o)
{
    QEPreserveCapital = o.QEPreserveCapital;
    QEAutoRoleAssign = o.QEAutoRoleAssign;
    QEConfirmExps = o.QEConfirmExps;
    QEConfirmLabels = o.QEConfirmLabels;
    GLRDatatypes = o.GLRDatatypes;
    GLRClearPop = o.GLRClearPop;
    GLRAutoColFix = o.GLRAutoColFix;
    GLRAutoKey = o.GLRAutoKey;
    ColumnNameAlgo = o.ColumnNameAlgo;
    FactDocTuples = o.FactDocTuples;
    TableDocTuples = o.TableDocTuples;
}

namespace {
std::unique_ptr<TConfig> &AppConfigOwner()
{
    static std::unique_ptr<TConfig> owner;
    return owner;
}
} // namespace

TConfig *AppConfig = nullptr;

void InitAppConfig(const std::string &ConfigDir, const std::string &ProgramName, bool IsWindows95)
{
    AppConfigOwner() = std::make_unique<TConfig>(ConfigFileName(ConfigDir, ProgramName), IsWindows95);
    AppConfig = AppConfigOwner().get();
}

void InitAppConfig()
{
    // The directory from AppOptions wins, then the Windows directory from SystemInfo, then an
    // empty path.
    std::string dir = AppOptions ? AppOptions->ConfigDir : SystemInfo ? SystemInfo->WindowsDir : std::string();
    std::string program = SystemInfo ? SystemInfo->ProgramName : std::string("orvande");
    InitAppConfig(dir, program, SystemInfo && SystemInfo->IsWindows95);
}

void DoneAppConfig()
{
    // Cleared before the object is freed, so AppConfig does not point at a dying object.
    AppConfig = nullptr;
    AppConfigOwner().reset();
}
