// Reads a diagram file, or a diagram body, from arbitrary bytes into a drawing attached to an
// empty grammar, as the designer window does. The loader's own errors are the expected answers to bad input; anything
// else escaping, a crash, a hang or unbounded memory is a finding. What loads is written again.
#include <QApplication>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "diagram/canvas/drawing.h"
#include "engine/classreg.h"
#include "engine/fileheader.h"
#include "engine/mdbbase.h"
#include "engine/mdbgeneric.h"
#include "engine/radio.h"
#include "expressions/expcache.h"
#include "grammar/editlock.h"
#include "grammar/igdatabase.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace {
struct TEnvironment {
    int argc = 1;
    char name[8] = "fuzz";
    char *argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    std::unique_ptr<TMG> grammar;
    std::unique_ptr<TExpCache> cache;
    std::string file;
    TEnvironment()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
        InitClassTypes();
        InitRadioStations();
        RegisterMemDBClasses();
        RegisterMemDBGenericClasses();
        InitIGClasses();
        InitEditorLocker();
        TDrawing::RegisterDiagramClasses();
        grammar = TMG::Create();
        cache = std::make_unique<TExpCache>();
        file = "/tmp/fuzz-drawingfile-" + std::to_string(::getpid()) + ".igd";
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    static TEnvironment env;
    if (Size == 0)
        return 0;
    TDrawing drawing(nullptr, 30000, 30000, false, env.grammar.get(), env.cache.get());
    // First byte even: the bytes are a whole file; odd: they are a body after a valid header.
    if ((Data[0] & 1) == 0) {
        TMemoryStream bytes;
        bytes.Write(Data + 1, int32_t(Size - 1));
        bytes.SaveToFile(env.file);
        try {
            drawing.LoadFromFile(env.file);
            drawing.SaveToFile(env.file);
        } catch (const EStreamError &) {
        }
        std::remove(env.file.c_str());
    } else {
        TReadOnlyMemoryStream body(Data + 1, Size - 1);
        try {
            drawing.ReadBody(body);
            TMemoryStream out;
            drawing.WriteBody(out);
        } catch (const EStreamError &) {
        }
    }
    return 0;
}
