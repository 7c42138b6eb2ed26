#pragma once
// Project entries and the project file (*.prj).
//
// A project is a tree of entries, each naming one file: the root (the project file itself),
// grammars, diagrams, expression files, text files, generated outputs and files of unknown kind.
// The tree is kept as a flat list in outline order (every parent before its children); an item's
// parent is the 1-based outline index of its parent item, 0 for the top level.
//
// File layout (little endian; a string is a length byte and that many bytes, UTF-8 in memory):
//   TProjectHeader (kind pkProject), int32 count, then per entry an int16 class id (201-207) and:
//     int32 ParentIndex, byte Kind, byte Active, string FileName, then by class
//       201 TProjectNode      -
//       202 TProjectRootNode  9 option bytes, int16 FactDocTuples, int16 TableDocTuples,
//                             1024 filler bytes ("Tarvek" repeated)
//       203 TProjectIGNode    string Reference
//       204 TProjectIGDNode   string Reference
//       205 TProjectExpNode   byte MSDOSFormat
//       206 TProjectTxtNode   byte MSDOSFormat
//       207 TProjectDDLNode   string ExecuteWith
// File names are held as full paths in memory and written relative to the project file's folder;
// the root is written with the project file's own name. References are relative to the project file
// in memory too.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/classreg.h"
#include "engine/entrykinds.h"
#include "engine/fileheader.h"
#include "shell/settings/projectoptions.h"

class TStream;
class TStringList;

// ---- Texts of the kinds, indexed by TProjectEntryKind ---------------------------------------------
extern const char *const EntryKindDisplayNames[ProjectEntryKindCount];
extern const char *const EntryKindShortNames[ProjectEntryKindCount];
extern const char *const EntryKindExtensions[ProjectEntryKindCount];
extern const char *const EntryKindFilters[ProjectEntryKindCount];
constexpr const char *AllFilesFilter = "All files (*.*)|*.*";

// The kind a file name's extension (up to three characters after the last dot, any case) stands
// for: "igg" and "ig" pkIG, "prj", "igd", "exp", "txt" their kinds, anything else pkUnknown.
TProjectEntryKind DetectKind(const std::string &FileName);

// ---- Entry classes ---------------------------------------------------------------------------------
class TProjectNode;

// The class reference of a project entry class, carrying its constructor.
struct TProjectNodeClass : TMetaClass {
    std::unique_ptr<TProjectNode> (*Create)();
    constexpr TProjectNodeClass(const char *AName, const TMetaClass *AParent,
                                std::unique_ptr<TProjectNode> (*ACreate)())
        : TMetaClass(AName, AParent), Create(ACreate)
    {
    }
};

extern const TProjectNodeClass ProjectNodeClass;
extern const TProjectNodeClass ProjectRootNodeClass;
extern const TProjectNodeClass ProjectIGNodeClass;
extern const TProjectNodeClass ProjectIGDNodeClass;
extern const TProjectNodeClass ProjectExpNodeClass;
extern const TProjectNodeClass ProjectTxtNodeClass;
extern const TProjectNodeClass ProjectDDLNodeClass;

// What the information lines need from the project manager; Header nil: no header shown.
struct TProjectInfoContext {
    bool HaveManager = false;
    std::string ProjectFileName; // names are shown relative to it
    const TFileHeader *Header = nullptr;
};

class TProjectNode {
public:
    TProjectNode() = default;
    virtual ~TProjectNode() = default;
    TProjectNode(const TProjectNode &) = delete;
    TProjectNode &operator=(const TProjectNode &) = delete;

    // Reads the class's fields, then sets ClassRef and Kind to the class's own (a plain entry keeps
    // a stored kind of 0..6, anything else becomes pkUnknown). A short read raises EStreamError.
    void Load(TStream &Stream);
    // Writes the fields with the parent index, file name and reference given (the entry itself is
    // not changed); a string longer than 255 bytes raises EStreamError naming it, nothing is cut.
    void Store(TStream &Stream, int32_t StoredParentIndex, const std::string &StoredFileName,
               const std::string &StoredReference) const;
    // Appends the information lines "label" BEL "value".
    virtual void GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const;

    // The reference written for this entry (IG and IGD entries); empty for the others.
    virtual const std::string *ReferenceField() const { return nullptr; }
    virtual std::string *ReferenceField() { return nullptr; }

    TClassRef ClassRef = &ProjectNodeClass;
    int32_t ParentIndex = 0; // meaningful only in the file and while loading
    TProjectEntryKind Kind = pkUnknown;
    std::string FileName;
    uint8_t Active = 0;

protected:
    virtual void LoadFields(TStream &Stream) {}
    virtual void StoreFields(TStream &Stream, const std::string &StoredReference) const {}
    virtual TProjectEntryKind OwnKind() const { return pkUnknown; }
};

class TProjectRootNode : public TProjectNode {
public:
    // The options are the defaults given (the configuration's default project options).
    explicit TProjectRootNode(const TProjectOptions &Defaults = TProjectOptions());
    void GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const override;
    TProjectOptions ProjectOptions;

protected:
    void LoadFields(TStream &Stream) override;
    void StoreFields(TStream &Stream, const std::string &) const override;
    TProjectEntryKind OwnKind() const override { return pkProject; }
};

class TProjectIGNode : public TProjectNode {
public:
    TProjectIGNode();
    void GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const override;
    const std::string *ReferenceField() const override { return &Reference; }
    std::string *ReferenceField() override { return &Reference; }
    std::string Reference; // the grammar this one was derived from

protected:
    void LoadFields(TStream &Stream) override;
    void StoreFields(TStream &Stream, const std::string &StoredReference) const override;
    TProjectEntryKind OwnKind() const override { return pkIG; }
};

class TProjectIGDNode : public TProjectNode {
public:
    TProjectIGDNode();
    void GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const override;
    const std::string *ReferenceField() const override { return &Reference; }
    std::string *ReferenceField() override { return &Reference; }
    int16_t NewNumber = -1; // shown in "<New IGD%s>"; never stored
    std::string Reference;  // the grammar of the diagram

protected:
    void LoadFields(TStream &Stream) override;
    void StoreFields(TStream &Stream, const std::string &StoredReference) const override;
    TProjectEntryKind OwnKind() const override { return pkIGD; }
};

class TProjectTxtNode : public TProjectNode {
public:
    TProjectTxtNode();
    void GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const override;
    uint8_t MSDOSFormat = 0; // the file uses the MS-DOS (OEM) character set

protected:
    void LoadFields(TStream &Stream) override;
    void StoreFields(TStream &Stream, const std::string &) const override;
    TProjectEntryKind OwnKind() const override { return pkTextFile; }
};

class TProjectExpNode : public TProjectTxtNode {
public:
    TProjectExpNode();

protected:
    TProjectEntryKind OwnKind() const override { return pkExpressionFile; }
};

class TProjectDDLNode : public TProjectNode {
public:
    TProjectDDLNode();
    void GetInfo(TStringList &Lines, const TProjectInfoContext &Context) const override;
    std::string ExecuteWith; // the program that opens the file; empty: the default

protected:
    void LoadFields(TStream &Stream) override;
    void StoreFields(TStream &Stream, const std::string &) const override;
    TProjectEntryKind OwnKind() const override { return pkOutputFile; }
};

// Registers ids 201-207 for the entry classes.
void RegisterProjectClasses(TClassTypesManager &Registry);

// The new entry for a file of Kind (pkUnknown: recognised from the name); nil for pkProject, which
// cannot be added. A new diagram (default name) gets NextIGDNumber as its NewNumber.
std::unique_ptr<TProjectNode> CreateProjectEntry(const std::string &FileName, const std::string &Reference,
                                                 TProjectEntryKind Kind, int16_t NextIGDNumber = 1);

// True when the entry's name is its kind's default name (a document never saved).
bool HasDefaultName(const TProjectNode &Node);

// ---- The tree and the file ---------------------------------------------------------------------------
struct TProjectItem {
    std::unique_ptr<TProjectNode> Node;
    int32_t Parent = 0; // 1-based outline index of the parent item, 0 at the top level
};
using TProjectItems = std::vector<TProjectItem>;

// Reads the count and the entries behind the header. Names not of the root are made full paths in
// ProjectDir (a stored "\" is a separator; a missing name is matched case-insensitively). The first
// entry must be the root and no other may be; a class id not of a project entry raises
// EClassRegUnknownClass; a negative count, a second or missing root raise EStreamError; a short read
// raises EStreamError. A parent index that is not an earlier item attaches the entry to the root.
TProjectItems ReadProjectEntries(TStream &Stream, const std::string &ProjectDir, const TClassTypesManager &Registry);

// Writes the count and the entries that are written (every entry of kind pkUnknown, the others
// unless they carry their kind's default name), names relative to NewProjectFile. References,
// relative to OldProjectFile in memory, are written relative to NewProjectFile. The items are not
// changed; ParentIndex on file is the parent's outline index over all items.
void WriteProjectEntries(TStream &Stream, const TProjectItems &Items, const std::string &NewProjectFile,
                         const std::string &OldProjectFile, const TClassTypesManager &Registry);

// A reference relative to OldProjectFile, made relative to NewProjectFile (unchanged when both are
// the same file).
std::string RebaseReference(const std::string &Reference, const std::string &OldProjectFile,
                            const std::string &NewProjectFile);

// The class library's date and time as text: "dd/mm/yyyy hh:nn:ss".
std::string DateTimeToStr(TDateTime Value);
