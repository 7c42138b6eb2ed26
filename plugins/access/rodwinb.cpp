// RODWINB: the implementation schema as a Microsoft Access 2.0 Basic module.
#include "plugins/access/access.h"

namespace plugins {

std::unique_ptr<TDLLCore> CreateTargetInstance() { return CreateAccessGenerator(Access2Variant); }

}  // namespace plugins
