/*
 * Loads a plug-in as a shared library and turns its exported functions into C++ calls, with
 * helpers for files, temporary folders and child processes. Text crosses the border as a length
 * byte followed by up to 255 characters: PStr packs arguments, FromBuf unpacks results. Numbers
 * returned by the create and add calls go back to the caller unchanged, so the checking is left to
 * the tests. The library stays loaded as long as its PluginLibrary object lives, and the calls
 * need it loaded.
 */
#include "support/plugin_host.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace plugintest {

using namespace plugins;

std::string ModulesDir() { return ORV_MODULES_DIR; }

std::string ModulePath(const std::string &name) { return ModulesDir() + "/" + name + ".so"; }

std::vector<std::string> AllModules() {
  std::vector<std::string> out;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (auto &e : std::filesystem::directory_iterator(ModulesDir(), ec)) {
    if (e.path().extension() == ".so") out.push_back(e.path().string());
  }
  // Directory order is not defined; sorting makes the list the same on each run.
  std::sort(out.begin(), out.end());
  return out;
}

// The text AB becomes the bytes 2, 65, 66. Longer text is cut to 255 bytes, the most that the
// length byte can express, and there is no terminating zero.
std::vector<uint8_t> PStr(const std::string &s) {
  std::size_t n = std::min<std::size_t>(s.size(), 255);
  std::vector<uint8_t> v(n + 1);
  v[0] = static_cast<uint8_t>(n);
  std::memcpy(v.data() + 1, s.data(), n);
  return v;
}

namespace {

// Trusts the length byte, which is at most 255, so a buffer of 256 bytes is enough for whatever
// length it holds. Zero bytes within the text are kept.
std::string FromBuf(const uint8_t *buf) { return std::string(reinterpret_cast<const char *>(buf + 1), buf[0]); }

}  // namespace

PluginLibrary::PluginLibrary(const std::string &path) : path_(path) {
  // Given a name without a slash, dlopen would search the system's library folders and could load
  // a different file.
  if (path.empty() || path[0] != '/') throw std::runtime_error("plug-ins are loaded by full path only");
  // RTLD_NOW makes unresolved symbols fail here and not in the middle of a test. RTLD_LOCAL keeps
  // the exports out of the global scope, which matters because plug-ins export the same names.
  handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) throw std::runtime_error("Error loading DLL called '" + path + "'! " + ::dlerror());
}

PluginLibrary::~PluginLibrary() {
  if (handle_) ::dlclose(handle_);
}

void *PluginLibrary::Symbol(const char *name) const { return ::dlsym(handle_, name); }

// The buffer starts zeroed, so an export that writes nothing yields an empty string.
std::string PluginLibrary::CallString(const char *name) const {
  uint8_t buf[256] = {};
  Fn<void (*)(uint8_t *)>(name)(buf);
  return FromBuf(buf);
}

std::string PluginLibrary::Identification() const { return CallString("IDENTIFICATION"); }
int16_t PluginLibrary::InterfaceVersion() const { return Fn<FnINTERFACEVERSION>("INTERFACEVERSION")(); }
std::string PluginLibrary::ManufacturerName() const { return CallString("MANUFACTURERNAME"); }
std::string PluginLibrary::ManufacturerAddress(int n) const {
  static const char *names[] = {"MANUFACTURERADDRESS1", "MANUFACTURERADDRESS2", "MANUFACTURERADDRESS3"};
  // Numbers outside 1 to 3 are pulled to the nearest end, so 0 gives the first address line and 9
  // the third.
  return CallString(names[std::clamp(n, 1, 3) - 1]);
}

// The limits tell the plug-in how much text it may write; they must stay at or below 255 to leave
// room for the length byte.
void PluginLibrary::DllInfo(std::string &name, std::string &description, int16_t &major, int16_t &minor,
                            int16_t &kind, int16_t &textLines, int16_t nameMax, int16_t descriptionMax) const {
  uint8_t n[256] = {}, d[256] = {};
  Fn<FnDLLINFO>("DLLINFO")(n, nameMax, d, descriptionMax, &major, &minor, &kind, &textLines);
  name = FromBuf(n);
  description = FromBuf(d);
}

std::string PluginLibrary::DllTextLine(int16_t index) const {
  uint8_t buf[256] = {};
  Fn<FnDLLTEXTLINE>("DLLTEXTLINE")(buf, index);
  return FromBuf(buf);
}

bool PluginLibrary::RequireFileName() const { return Fn<FnREQUIREFILENAME>("REQUIREFILENAME")() != 0; }
bool PluginLibrary::RequireDirectory() const { return Fn<FnREQUIREDIRECTORY>("REQUIREDIRECTORY")() != 0; }
std::string PluginLibrary::FileWithExt() const { return CallString("FILEWITHEXT"); }
int16_t PluginLibrary::SetFileName(const std::string &s) const {
  // The packed text is a temporary that lives until the call returns. The same holds for the other
  // calls that pass PStr data, so the pointer is good only during the call.
  return Fn<FnSETFILENAME>("SETFILENAME")(PStr(s).data());
}
int16_t PluginLibrary::SetDirectory(const std::string &s) const {
  return Fn<FnSETDIRECTORY>("SETDIRECTORY")(PStr(s).data());
}
int16_t PluginLibrary::CreateDomain(const std::string &name, const std::string &type, int16_t length,
                                    int16_t scale) const {
  return Fn<FnCREATEDOMAIN>("CREATEDOMAIN")(PStr(name).data(), PStr(type).data(), length, scale);
}
int16_t PluginLibrary::AddValueConstraintValue(const std::string &domain, const std::string &value) const {
  return Fn<FnADDVALUECONSTRAINTVALUE>("ADDVALUECONSTRAINTVALUE")(PStr(domain).data(), PStr(value).data());
}
int16_t PluginLibrary::CreateTable(const std::string &name) const {
  return Fn<FnCREATETABLE>("CREATETABLE")(PStr(name).data());
}
int16_t PluginLibrary::AddColumn(int16_t table, const std::string &name, const std::string &domain, bool mandatory,
                                 int16_t position) const {
  // Flags cross the border as the numbers 1 and 0.
  return Fn<FnADDCOLUMN>("ADDCOLUMN")(table, PStr(name).data(), PStr(domain).data(), mandatory ? 1 : 0, position);
}
int16_t PluginLibrary::AddColumnPopulation(int16_t table, int16_t column, const std::string &value) const {
  return Fn<FnADDCOLUMNPOPULATION>("ADDCOLUMNPOPULATION")(table, column, PStr(value).data());
}
int16_t PluginLibrary::AddExpType(int16_t table, const std::string &text) const {
  return Fn<FnADDEXPTYPE>("ADDEXPTYPE")(table, PStr(text).data());
}
int16_t PluginLibrary::AddKey(int16_t table, bool primary) const {
  return Fn<FnADDKEY>("ADDKEY")(table, primary ? 1 : 0);
}
int16_t PluginLibrary::AddKeyColumn(int16_t table, int16_t key, const std::string &column) const {
  return Fn<FnADDKEYCOLUMN>("ADDKEYCOLUMN")(table, key, PStr(column).data());
}
int16_t PluginLibrary::CreateForeignKey(const std::string &table, const std::string &ref, bool subsetOnly) const {
  return Fn<FnCREATEFOREIGNKEY>("CREATEFOREIGNKEY")(PStr(table).data(), PStr(ref).data(), subsetOnly ? 1 : 0);
}
int16_t PluginLibrary::AddForeignKeyColumnFromTable(int16_t fk, const std::string &column) const {
  return Fn<FnADDFOREIGNKEYCOLUMNFROMTABLE>("ADDFOREIGNKEYCOLUMNFROMTABLE")(fk, PStr(column).data());
}
int16_t PluginLibrary::AddForeignKeyColumnFromRefTable(int16_t fk, const std::string &column) const {
  return Fn<FnADDFOREIGNKEYCOLUMNFROMREFTABLE>("ADDFOREIGNKEYCOLUMNFROMREFTABLE")(fk, PStr(column).data());
}
int16_t PluginLibrary::CreateExclusion(const std::string &table, const std::string &excluded) const {
  return Fn<FnCREATEEXCLUSION>("CREATEEXCLUSION")(PStr(table).data(), PStr(excluded).data());
}
int16_t PluginLibrary::AddColumnFromTable(int16_t ex, const std::string &column) const {
  return Fn<FnADDCOLUMNFROMTABLE>("ADDCOLUMNFROMTABLE")(ex, PStr(column).data());
}
int16_t PluginLibrary::AddColumnFromExcludeTable(int16_t ex, const std::string &column) const {
  return Fn<FnADDCOLUMNFROMEXCLUDETABLE>("ADDCOLUMNFROMEXCLUDETABLE")(ex, PStr(column).data());
}
int16_t PluginLibrary::GenerateDatabase() const { return Fn<FnGENERATEDATABASE>("GENERATEDATABASE")(); }
std::string PluginLibrary::DomainPrefix() const { return CallString("DOMAINPREFIX"); }
bool PluginLibrary::AllUnderscored() const { return Fn<FnALLUNDERSCORED>("ALLUNDERSCORED")() != 0; }
bool PluginLibrary::AllUpcased() const { return Fn<FnALLUPCASED>("ALLUPCASED")() != 0; }
bool PluginLibrary::MayChangeDomainPrefix() const {
  return Fn<FnMAYCHANGEDOMAINPREFIX>("MAYCHANGEDOMAINPREFIX")() != 0;
}
bool PluginLibrary::MayChangeAllUnderscored() const {
  return Fn<FnMAYCHANGEALLUNDERSCORED>("MAYCHANGEALLUNDERSCORED")() != 0;
}
bool PluginLibrary::MayChangeAllUpcased() const { return Fn<FnMAYCHANGEALLUPCASED>("MAYCHANGEALLUPCASED")() != 0; }
int16_t PluginLibrary::SetDatabaseName(const std::string &s) const {
  return Fn<FnSETDATABASENAME>("SETDATABASENAME")(PStr(s).data());
}
bool PluginLibrary::IgNeedsToBeLexicalised() const {
  return Fn<FnIGNEEDSTOBELEXICALISED>("IGNEEDSTOBELEXICALISED")() != 0;
}
int16_t PluginLibrary::NrLogLines() const { return Fn<FnNRLOGLINES>("NRLOGLINES")(); }
std::string PluginLibrary::LogLine(int16_t index) const {
  uint8_t buf[256] = {};
  Fn<FnLOGLINE>("LOGLINE")(buf, index);
  return FromBuf(buf);
}
std::vector<std::string> PluginLibrary::Log() const {
  std::vector<std::string> out;
  // The count is read once, and the lines are then fetched by index from 0.
  int16_t n = NrLogLines();
  for (int16_t i = 0; i < n; ++i) out.push_back(LogLine(i));
  return out;
}
int16_t PluginLibrary::GetNrDataTypes() const { return Fn<FnGETNRDATATYPES>("GETNRDATATYPES")(); }
DataTypeInfo PluginLibrary::GetDataType(int16_t index) const {
  uint8_t buf[256] = {};
  DataTypeInfo t {};
  // 255 is the room for text; the 256th byte of the buffer holds the length.
  Fn<FnGETDATATYPE>("GETDATATYPE")(index, buf, 255, &t.MinLength, &t.MaxLength, &t.MinScale, &t.MaxScale);
  t.Name = FromBuf(buf);
  return t;
}
// The same buffer carries the type name in and the converted name out, so name, length and scale
// are all replaced. Names longer than 255 bytes are cut before the call.
int16_t PluginLibrary::ConvertDataType(std::string &name, int16_t &length, int16_t &scale, int16_t nameMax) const {
  uint8_t buf[256] = {};
  std::size_t n = std::min<std::size_t>(name.size(), 255);
  buf[0] = static_cast<uint8_t>(n);
  std::memcpy(buf + 1, name.data(), n);
  int16_t r = Fn<FnCONVERTDATATYPE>("CONVERTDATATYPE")(buf, nameMax, &length, &scale);
  name = FromBuf(buf);
  return r;
}
std::string PluginLibrary::SpawnWhenReady() const { return CallString("SPAWNWHENREADY"); }

std::string ReadFileBytes(const std::string &path) {
  // Binary mode keeps the CR LF pairs as they are, which SplitCrLf depends on.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Flushing here brings out a late write error, such as a full disk, which the stream's
  // destructor would swallow.
  if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush())
    throw std::runtime_error("cannot write " + path);
}

// A CR LF ends a line and does not open a new one: a CR LF gives one line, a CR LF CR LF gives a
// and an empty line, and empty text gives none. Text after the last pair still counts as a line,
// and a lone LF stays inside its line.
std::vector<std::string> SplitCrLf(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t e = text.find("\r\n", pos);
    if (e == std::string::npos) {
      lines.push_back(text.substr(pos));
      break;
    }
    lines.push_back(text.substr(pos, e - pos));
    pos = e + 2;
  }
  return lines;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "orvplugXXXXXX").string();
  // mkdtemp writes the real name over the six X characters, so it needs the string's own buffer.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // Errors are dropped, because a destructor must not throw.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Runs a program without a shell and collects its standard output and error in one string, in the
// order written. The first argument must be a path, since execve does not search PATH.
RunResult RunProgram(const std::vector<std::string> &argv, const std::vector<std::string> &env,
                     const std::string &input) {
  RunResult r;
  int out[2], in[2];
  if (::pipe(out) != 0 || ::pipe(in) != 0) throw std::runtime_error("pipe failed");
  std::vector<std::string> envStrings;
  // An inherited variable is dropped when env sets the same one. The comparison includes the
  // equals sign, so PGCLIENTENCODING= replaces just that variable and not one whose name merely
  // starts alike.
  for (char **e = environ; *e; ++e) {
    std::string s = *e;
    bool overridden = false;
    for (auto &x : env)
      if (s.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) overridden = true;
    if (!overridden) envStrings.push_back(s);
  }
  for (auto &x : env) envStrings.push_back(x);
  // These arrays point into argv and envStrings, which must not change from here on. Building them
  // before the fork leaves the child with plain system calls only.
  std::vector<char *> args, envp;
  for (auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  for (auto &e : envStrings) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // The child joins its standard streams to the pipes and closes the spare ends. If execve fails
  // it leaves with 127, the code shells use for a missing command.
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[0]);
    ::close(out[1]);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::signal(SIGPIPE, SIG_IGN);
  // With SIGPIPE ignored, writing to a child that no longer reads gives an error that the loop
  // handles, where the signal would end the whole test program.
  std::size_t written = 0;
  // Closing at once lets a child that reads its input see the end of it.
  if (input.empty()) {
    ::close(in[1]);
    in[1] = -1;
  }
  char buf[4096];
  // Runs until the output pipe reports its end, which comes when no process holds the write end
  // any more. A background process that inherited it would keep the loop waiting even after the
  // child has exited.
  for (;;) {
    pollfd fds[2];
    int nfds = 0;
    fds[nfds++] = {out[0], POLLIN, 0};
    // The second entry exists only while input is left, hence the same test before fds[1] is
    // looked at.
    if (in[1] >= 0) fds[nfds++] = {in[1], POLLOUT, 0};
    if (::poll(fds, static_cast<nfds_t>(nfds), -1) < 0) continue;
    if (in[1] >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Closes the input after the last byte or on an error; -1 then keeps it out of later polls.
      if (n < 0 || written == input.size()) {
        ::close(in[1]);
        in[1] = -1;
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t n = ::read(out[0], buf, sizeof buf);
      if (n <= 0) break;
      r.Output.append(buf, static_cast<std::size_t>(n));
    }
  }
  // Still open when the child ended its output before taking the whole input.
  if (in[1] >= 0) ::close(in[1]);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal gets 128 plus the signal number, as in a shell: signal 9 gives 137.
  r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

}  // namespace plugintest
