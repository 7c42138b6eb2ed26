// ORVANDE, the modelling program.
#include "shell/forms/application.h"

int main(int argc, char **argv)
{
    TOrvandeApplication app(argc, argv);
    return RunMainSequence(DefaultRunOptions());
}
