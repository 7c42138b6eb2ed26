// RODWINA: the implementation schema as a Microsoft Access 7.0 Basic module.
#include "plugins/access/access.h"

namespace plugins {

std::unique_ptr<TDLLCore> CreateTargetInstance() { return CreateAccessGenerator(Access7Variant); }

}  // namespace plugins
