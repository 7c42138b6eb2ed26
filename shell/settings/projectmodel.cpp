/*
 * Turns the project tree into bytes and back, and supplies the text shown for its entries. Each
 * entry takes the same path in both directions: the registry handles the class id, Store or Load
 * the common fields, and the class's StoreFields or LoadFields the rest, so each such pair must
 * agree on order and size. ReadProjectEntries creates its nodes through the class references, so
 * RegisterProjectClasses must have filled the registry first. WriteProjectEntries leaves out
 * documents that were never saved and renumbers the parents to match. CreateProjectEntry builds
 * the nodes for newly added files.
 */
#include "shell/settings/projectmodel.h"

#include <cmath>
#include <cstdio>

#include "engine/pathutil.h"
#include "engine/streamhelpers.h"
#include "platform/binio.h"
#include "platform/stream.h"
#include "platform/stringlist.h"

const char *const EntryKindDisplayNames[ProjectEntryKindCount] = {
    "Project file",      "Information Grammar (IG)", "Information Grammar Diagram (IGD)",
    "Expression file",   "Text file",                "Generated output file",
    "Unknown file type",
};
const char *const EntryKindShortNames[ProjectEntryKindCount] = {
    "Project", "IG", "IGD", "Expression File", "Text File", "Output File", "",
};
const char *const EntryKindExtensions[ProjectEntryKindCount] = {"prj", "ig", "igd", "exp", "txt", "*", "*"};
// The first five filters end in "|" so that another filter can be appended directly; the last two
// already stand for all files and end the list.
const char *const EntryKindFilters[ProjectEntryKindCount] = {
    "Tarvek Project file (*.prj)|*.prj|", "IG files (*.ig;*.igg)|*.ig;*.igg|", "IGD files (*.igd)|*.igd|",
    "Expression files (*.exp)|*.exp|",    "Text files (*.txt)|*.txt|",         "All files (*.*)|*.*",
    "All files (*.*)|*.*",
};

namespace {
constexpr char BEL = '\a';
constexpr int32_t ProjectReservedBlockSize = 1024;

std::string LowerAscii(std::string S)
{
    for (char &c : S)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return S;
}

// The extension of the name's last part, up to three characters, lower case.
std::string ExtensionOf(const std::string &FileName)
{
    size_t start = 0;
    for (size_t i = 0; i < FileName.size(); ++i)
        if (IsPathSeparator(FileName[i]))
            start = i + 1;
    // A dot before the last separator belongs to a folder: in "v1.2/readme" the dot is at 2 and
    // the name starts at 5, so there is no extension.
    size_t dot = FileName.rfind('.');
    if (dot == std::string::npos || dot < start)
        return std::string();
    // Only three characters are kept, so "a.text" gives "tex" and "a.iggy" gives "igg".
    return LowerAscii(FileName.substr(dot + 1, 3));
}

std::string DirectoryOf(const std::string &FileName)
{
    // The last separator stays in the result: "a/b.prj" gives "a/", and a name without a separator
    // gives an empty string.
    size_t n = 0;
    for (size_t i = 0; i < FileName.size(); ++i)
        if (IsPathSeparator(FileName[i]))
            n = i + 1;
    return FileName.substr(0, n);
}

void ReadBytes(TStream &Stream, void *Buffer, int32_t Count, const char *Message = "")
{
    // A partial read counts as a failure, so callers never go on with a half-filled buffer.
    if (Stream.Read(Buffer, Count) != Count)
        throw EStreamError(Message);
}

void WriteBytes(TStream &Stream, const void *Buffer, int32_t Count)
{
    if (Stream.Write(Buffer, Count) != Count)
        throw EStreamError();
}

void WriteChecked(TStream &Stream, const std::string &S)
{
    // The length is stored in a single byte, so a longer string is refused here instead of being
    // cut.
    if (S.size() > MaxShortString)
        throw EStreamError("Name too long for the project file: " + S);
    StreamWriteString(S, Stream);
}

template <class T> std::unique_ptr<TProjectNode> Make() { return std::make_unique<T>(); }

// The root's constructor as a class constructor: options as they come in a new root.
std::unique_ptr<TProjectNode> MakeRoot() { return std::make_unique<TProjectRootNode>(); }
} // namespace

const TProjectNodeClass ProjectNodeClass("TProjectNode", nullptr, &Make<TProjectNode>);
const TProjectNodeClass ProjectRootNodeClass("TProjectRootNode", &ProjectNodeClass, &MakeRoot);
const TProjectNodeClass ProjectIGNodeClass("TProjectIGNode", &ProjectNodeClass, &Make<TProjectIGNode>);
const TProjectNodeClass ProjectIGDNodeClass("TProjectIGDNode", &ProjectNodeClass, &Make<TProjectIGDNode>);
const TProjectNodeClass ProjectTxtNodeClass("TProjectTxtNode", &ProjectNodeClass, &Make<TProjectTxtNode>);
// The parent is the text class, matching the C++ inheritance; the other entry classes hang
// directly below the plain entry.
const TProjectNodeClass ProjectExpNodeClass("TProjectExpNode", &ProjectTxtNodeClass, &Make<TProjectExpNode>);
const TProjectNodeClass ProjectDDLNodeClass("TProjectDDLNode", &ProjectNodeClass, &Make<TProjectDDLNode>);

TProjectEntryKind DetectKind(const std::string &FileName)
{
    std::string ext = ExtensionOf(FileName);
    if (ext == "igg")
        return pkIG;
    // The position in this list is cast to the kind, so the order must match the enum. Generated
    // output files have no extension of their own and cannot be detected by name.
    static const char *const exts[] = {"prj", "ig", "igd", "exp", "txt"};
    for (int k = 0; k < 5; ++k)
        if (ext == exts[k])
            return static_cast<TProjectEntryKind>(k);
    return pkUnknown;
}

// ---- Entries -----------------------------------------------------------------------------------------
void TProjectNode::Load(TStream &Stream)
{
    uint8_t b[6];
    // Four bytes of parent index, then kind and active flag, in the layout that Store writes.
    ReadBytes(Stream, b, 6);
    ParentIndex = static_cast<int32_t>(binio::get32(b));
    uint8_t kind = b[4];
    Active = b[5];
    StreamReadString(FileName, Stream);
    // The class-specific bytes directly follow the name. They must be consumed exactly, because
    // the next entry's class id starts right after them.
    LoadFields(Stream);
    // A plain entry keeps its stored kind when it is one; every other class has its own.
    if (ClassRef == &ProjectNodeClass)
        Kind = kind < ProjectEntryKindCount ? static_cast<TProjectEntryKind>(kind) : pkUnknown;
    else
        Kind = OwnKind();
}

void TProjectNode::Store(TStream &Stream, int32_t StoredParentIndex, const std::string &StoredFileName,
                         const std::string &StoredReference) const
{
    uint8_t b[6];
    binio::put32(b, static_cast<uint32_t>(StoredParentIndex));
    b[4] = Kind;
    b[5] = Active;
    // Both strings are checked before the entry's first six bytes go out, and the message names
    // the one that is too long.
    if (StoredFileName.size() > MaxShortString || StoredReference.size() > MaxShortString)
        throw EStreamError("Name too long for the project file: " +
                           (StoredFileName.size() > MaxShortString ? StoredFileName : StoredReference));
    WriteBytes(Stream, b, 6);
    WriteChecked(Stream, StoredFileName);
    StoreFields(Stream, StoredReference);
}

void TProjectNode::GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const
{
    // The type must stay the first line and the file name the second, because a new diagram
    // replaces the second line by its index.
    Lines.Add(std::string("Type:") + BEL + EntryKindDisplayNames[Kind < ProjectEntryKindCount ? Kind : pkUnknown]);
    // The root keeps its name as it is, since it is the file the other names are shown relative
    // to.
    std::string name = FileName;
    if (ClassRef != &ProjectRootNodeClass && Context.HaveManager)
        name = RelativeFileName(Context.ProjectFileName, FileName);
    Lines.Add(std::string("File name:") + BEL + name);
}

TProjectRootNode::TProjectRootNode(const TProjectOptions &Defaults) : ProjectOptions(Defaults)
{
    ClassRef = &ProjectRootNodeClass;
    Kind = pkProject;
}

void TProjectRootNode::LoadFields(TStream &Stream)
{
    ProjectOptions.Load(Stream);
    // The reserved block is read only to move past it; its content is not checked.
    uint8_t filler[ProjectReservedBlockSize];
    ReadBytes(Stream, filler, ProjectReservedBlockSize);
}

void TProjectRootNode::StoreFields(TStream &Stream, const std::string &) const
{
    ProjectOptions.Store(Stream);
    static const char word[] = "Tarvek";
    uint8_t filler[ProjectReservedBlockSize];
    // The six letters repeat without the terminating zero. 1024 is 170 times 6 plus 4, so the
    // block ends with "Tarv".
    for (int i = 0; i < ProjectReservedBlockSize; ++i)
        filler[i] = static_cast<uint8_t>(word[i % 6]);
    WriteBytes(Stream, filler, ProjectReservedBlockSize);
}

void TProjectRootNode::GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const
{
    TProjectNode::GetInfo(Lines, Context);
    const TFileHeader *h = Context.Header;
    if (!h)
        return;
    Lines.Add(std::string("Name:") + BEL + h->Name);
    // The description's lines; CR LF separates them, a lone CR or LF is dropped.
    std::string line = std::string("Description:") + BEL;
    const std::string &d = h->Description;
    // Continuation lines start with a bare BEL, which leaves their label empty. "a", CR LF, "b"
    // becomes "Description:" BEL "a" and then BEL "b".
    for (size_t i = 0; i < d.size(); ++i) {
        if (d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n') {
            Lines.Add(line);
            line = std::string(1, BEL);
            ++i;
        } else if (d[i] != '\r' && d[i] != '\n') {
            line += d[i];
        }
    }
    // A description ending in CR LF leaves a bare BEL here, which is dropped. An empty description
    // still gets its labelled line, and blank lines in the middle were already added in the loop.
    if (line != std::string(1, BEL))
        Lines.Add(line);
    Lines.Add(std::string("Author:") + BEL + h->Author);
    Lines.Add(std::string("Created on:") + BEL + DateTimeToStr(h->Created));
    Lines.Add(std::string("Modified on:") + BEL + DateTimeToStr(h->Modified));
}

TProjectIGNode::TProjectIGNode()
{
    ClassRef = &ProjectIGNodeClass;
    Kind = pkIG;
}

void TProjectIGNode::LoadFields(TStream &Stream) { StreamReadString(Reference, Stream); }

void TProjectIGNode::StoreFields(TStream &Stream, const std::string &StoredReference) const
{
    WriteChecked(Stream, StoredReference);
}

void TProjectIGNode::GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const
{
    TProjectNode::GetInfo(Lines, Context);
    if (!Reference.empty())
        Lines.Add(std::string("Reference to:") + BEL + Reference);
    Lines.Add(std::string("Status:") + BEL + (Active ? "Active" : "Not active"));
}

TProjectIGDNode::TProjectIGDNode()
{
    ClassRef = &ProjectIGDNodeClass;
    Kind = pkIGD;
}

void TProjectIGDNode::LoadFields(TStream &Stream)
{
    StreamReadString(Reference, Stream);
    // The number belongs to unsaved diagrams and is not on file, so a loaded diagram shows its
    // real name.
    NewNumber = -1;
}

void TProjectIGDNode::StoreFields(TStream &Stream, const std::string &StoredReference) const
{
    WriteChecked(Stream, StoredReference);
}

void TProjectIGDNode::GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const
{
    TProjectNode::GetInfo(Lines, Context);
    // Index 1 is the file name line added by the base class, which holds only when Lines was empty
    // at the start.
    if (NewNumber >= 0)
        Lines.SetString(1, std::string("File name:") + BEL + "<New IGD" + std::to_string(NewNumber) + ">");
    if (!Reference.empty())
        Lines.Add(std::string("Reference to:") + BEL + Reference);
}

TProjectTxtNode::TProjectTxtNode()
{
    ClassRef = &ProjectTxtNodeClass;
    Kind = pkTextFile;
}

void TProjectTxtNode::LoadFields(TStream &Stream) { ReadBytes(Stream, &MSDOSFormat, 1, "MSDOSFormat"); }

void TProjectTxtNode::StoreFields(TStream &Stream, const std::string &) const
{
    if (Stream.Write(&MSDOSFormat, 1) != 1)
        throw EStreamError("MSDOSFormat");
}

void TProjectTxtNode::GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const
{
    TProjectNode::GetInfo(Lines, Context);
    Lines.Add(std::string("Format:") + BEL + (MSDOSFormat ? "MS-DOS style text file" : "Windows style text file"));
}

// Loading, storing and the format line come from the text class. The base constructor has already
// set the text class and kind, so both are overwritten here.
TProjectExpNode::TProjectExpNode()
{
    ClassRef = &ProjectExpNodeClass;
    Kind = pkExpressionFile;
}

TProjectDDLNode::TProjectDDLNode()
{
    ClassRef = &ProjectDDLNodeClass;
    Kind = pkOutputFile;
}

void TProjectDDLNode::LoadFields(TStream &Stream) { StreamReadString(ExecuteWith, Stream); }

void TProjectDDLNode::StoreFields(TStream &Stream, const std::string &) const { WriteChecked(Stream, ExecuteWith); }

void TProjectDDLNode::GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const
{
    TProjectNode::GetInfo(Lines, Context);
    std::string with = ExecuteWith;
    if (with.empty()) {
        // An empty ExecuteWith is shown as a placeholder chosen by extension, and the field itself
        // stays empty. The whole extension is compared, so "x.MDF" matches but "x.mdfx" does not,
        // although ExtensionOf would cut the latter to "mdf".
        size_t dot = FileName.rfind('.');
        bool mdf = dot != std::string::npos && LowerAscii(FileName.substr(dot)) == ".mdf" &&
                   FileName.find_first_of("/\\", dot) == std::string::npos;
        with = mdf ? "<Velmorin>" : "<Internal Editor>";
    }
    Lines.Add(std::string("Execute with:") + BEL + with);
}

// ---- Registration and factory --------------------------------------------------------------------------
void RegisterProjectClasses(TClassTypesManager &Registry)
{
    // These numbers are written to project files as class ids, so changing one makes existing
    // files unreadable or loads their entries as the wrong class.
    Registry.Register(&ProjectNodeClass, 201);
    Registry.Register(&ProjectRootNodeClass, 202);
    Registry.Register(&ProjectIGNodeClass, 203);
    Registry.Register(&ProjectIGDNodeClass, 204);
    Registry.Register(&ProjectExpNodeClass, 205);
    Registry.Register(&ProjectTxtNodeClass, 206);
    Registry.Register(&ProjectDDLNodeClass, 207);
}

std::unique_ptr<TProjectNode> CreateProjectEntry(const std::string &FileName, const std::string &Reference,
                                                 TProjectEntryKind Kind, int16_t NextIGDNumber)
{
    // Detection can also yield pkProject, so adding "x.prj" with an unknown kind returns null as
    // well; callers must check the result.
    if (Kind == pkUnknown)
        Kind = DetectKind(FileName);
    std::unique_ptr<TProjectNode> node;
    switch (Kind) {
    case pkProject:
        return nullptr;
    case pkIG: {
        auto ig = std::make_unique<TProjectIGNode>();
        ig->Reference = Reference;
        node = std::move(ig);
        break;
    }
    case pkIGD: {
        auto igd = std::make_unique<TProjectIGDNode>();
        igd->Reference = Reference;
        // Only a diagram still carrying the default name gets a number; one opened from a real
        // file keeps -1.
        if (FileName == EntryKindDefaultNames[pkIGD])
            igd->NewNumber = NextIGDNumber;
        node = std::move(igd);
        break;
    }
    case pkExpressionFile:
        node = std::make_unique<TProjectExpNode>();
        break;
    case pkTextFile:
        node = std::make_unique<TProjectTxtNode>();
        break;
    case pkOutputFile:
        node = std::make_unique<TProjectDDLNode>();
        break;
    default:
        // Files of unrecognised type become plain entries, whose kind is already pkUnknown.
        node = std::make_unique<TProjectNode>();
        break;
    }
    node->FileName = FileName;
    return node;
}

bool HasDefaultName(const TProjectNode &Node)
{
    return Node.Kind < ProjectEntryKindCount && Node.FileName == EntryKindDefaultNames[Node.Kind];
}

// ---- Reading and writing ---------------------------------------------------------------------------------
TProjectItems ReadProjectEntries(TStream &Stream, const std::string &ProjectDir, const TClassTypesManager &Registry)
{
    uint8_t b[4] = {0, 0, 0, 0};
    ReadBytes(Stream, b, 4);
    int32_t count = static_cast<int32_t>(binio::get32(b));
    // The cast turns stored values from 0x80000000 upward negative, so they are rejected here
    // along with zero.
    if (count < 1)
        throw EStreamError("The project file holds no project entry.");

    TProjectItems items;
    for (int32_t i = 0; i < count; ++i) {
        TClassRef cls = Registry.ReadClass(Stream);
        // This check must come before the cast to TProjectNodeClass below, which is valid only for
        // classes of this family.
        if (!cls || !cls->InheritsFrom(&ProjectNodeClass))
            throw EClassRegUnknownClass();
        bool root = cls == &ProjectRootNodeClass;
        // Rejects both a first entry that is not the root and a root anywhere later.
        if (root != (i == 0))
            throw EStreamError(i == 0 ? "The first project entry is not the project." : "A second project entry.");
        auto node = static_cast<const TProjectNodeClass *>(cls)->Create();
        // Load compares ClassRef with the plain entry's class to decide whether the stored kind
        // counts, so it has to be set first.
        node->ClassRef = cls;
        node->Load(Stream);
        if (!root)
            node->FileName = LocateFileName(AbsoluteFileName(ProjectDir, node->FileName));
        items.push_back({std::move(node), 0});
    }
    // Parents after all entries are read; an index that is not an earlier item means the root.
    for (size_t i = 1; i < items.size(); ++i) {
        int32_t p = items[i].Node->ParentIndex;
        // Item i has outline index i + 1, so earlier items are 1 to i and 0 is the top level. For
        // the third item (i = 2), 0, 1 and 2 are kept, while 3 (itself), 7 or -1 become 1. Parents
        // therefore always precede their children, which keeps the upward walk in
        // WriteProjectEntries from looping.
        items[i].Parent = p >= 0 && static_cast<size_t>(p) <= i ? p : 1;
    }
    return items;
}

std::string RebaseReference(const std::string &Reference, const std::string &OldProjectFile,
                            const std::string &NewProjectFile)
{
    if (Reference.empty() || OldProjectFile == NewProjectFile)
        return Reference;
    // The reference is first resolved to a full path from the old project's folder, then expressed
    // relative to the new project file, so it still names the same grammar after the project is
    // saved elsewhere.
    return RelativeFileName(NewProjectFile, AbsoluteFileName(DirectoryOf(OldProjectFile), Reference));
}

void WriteProjectEntries(TStream &Stream, const TProjectItems &Items, const std::string &NewProjectFile,
                         const std::string &OldProjectFile, const TClassTypesManager &Registry)
{
    // Written: the root, every entry of unknown kind, the others once saved. An entry's parent on
    // file is its nearest written ancestor, counted among the written entries.
    std::vector<int32_t> writtenIndex(Items.size() + 1, 0);
    // writtenIndex is 1-based like Parent, and 0 marks an item that is not written. With a root,
    // an unsaved grammar below it and a saved text file below the grammar, items 1 to 3 get 1, 0
    // and 2.
    int32_t count = 0;
    for (size_t i = 0; i < Items.size(); ++i) {
        const TProjectNode *n = Items[i].Node.get();
        if (n && (i == 0 || n->Kind == pkUnknown || !HasDefaultName(*n)))
            writtenIndex[i + 1] = ++count;
    }
    uint8_t b[4];
    // The count must equal the number of entries written below, so both loops go by writtenIndex.
    binio::put32(b, static_cast<uint32_t>(count));
    WriteBytes(Stream, b, 4);
    for (size_t i = 0; i < Items.size(); ++i) {
        if (!writtenIndex[i + 1])
            continue;
        const TProjectNode &n = *Items[i].Node;
        int32_t parent = Items[i].Parent;
        // Climbs past unwritten ancestors. In the example above, the text file's parent 2 has
        // index 0, so the walk moves on to 1 and the file is stored below the root. Reaching 0
        // stores the entry at the top level.
        while (parent > 0 && static_cast<size_t>(parent) <= Items.size() && !writtenIndex[parent])
            parent = Items[parent - 1].Parent;
        int32_t fileParent = parent > 0 && static_cast<size_t>(parent) <= Items.size() ? writtenIndex[parent] : 0;
        std::string name = i == 0 ? NewProjectFile : RelativeFileName(NewProjectFile, n.FileName);
        // Only grammar and diagram entries have a reference field; for the others the empty string
        // is passed on and their StoreFields ignores it.
        const std::string *ref = n.ReferenceField();
        std::string storedRef = ref ? RebaseReference(*ref, OldProjectFile, NewProjectFile) : std::string();
        Registry.WriteClass(Stream, n.ClassRef);
        n.Store(Stream, fileParent, name, storedRef);
    }
}

std::string DateTimeToStr(TDateTime Value)
{
    // Rounding down rather than toward zero keeps the time part from going negative for values
    // below zero.
    double whole = std::floor(Value);
    long long days = static_cast<long long>(whole); // day 1 = 0001-01-01
    long long ms = std::llround((Value - whole) * 86400000.0);
    // Rounding to milliseconds can reach a full day, which would print as 24:00:00, so it carries
    // into the next day.
    if (ms >= 86400000) {
        ms -= 86400000;
        ++days;
    }
    // Civil date from days since 0000-03-01 (proleptic Gregorian).
    long long z = days + 306 - 1; // 0001-01-01 is day 306 after 0000-03-01
    // An era is 400 years or 146097 days. C++ division truncates toward zero, so negative values
    // are shifted first: z = -1 gives era -1, not 0.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    // Takes out the leap days to get the year within the era. Day 730120 gives z = 730425, era 4,
    // doe 146037 and yoe 399, so y starts as 1999.
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = yoe + era * 400;
    // Day within a year that starts on 1 March, which puts the leap day at the very end; the
    // example gives 306.
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0, and the 153 is the length of a five-month run. 306 gives mp 10
    // and d 1, which the next lines turn into 1 January.
    long long mp = (5 * doy + 2) / 153;
    long long d = doy - (153 * mp + 2) / 5 + 1;
    long long m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the March-based year but belong to the next calendar year, so the
    // example becomes 01/01/2000.
    if (m <= 2)
        ++y;
    long long secs = ms / 1000;
    // Six numbers of at most 20 characters, five separators and the terminator need 126 bytes, so
    // the text is never cut.
    char buf[128];
    std::snprintf(buf, sizeof buf, "%02lld/%02lld/%04lld %02lld:%02lld:%02lld", d, m, y, secs / 3600, secs / 60 % 60,
                  secs % 60);
    return buf;
}
