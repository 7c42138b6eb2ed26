// ORVANDE, the modelling program.
#include "diagram/pictures/pictures.h"
#include "shell/forms/application.h"

// Builds the application object first, since the later calls need it, then returns the exit code
// of the main sequence.
int main(int argc, char **argv)
{
    TOrvandeApplication app(argc, argv);
    InstallDiagramPictures();
    return RunMainSequence(DefaultRunOptions());
}
