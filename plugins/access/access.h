// The Microsoft Access module generator shared by RODWINA (Access 7.0) and RODWINB (Access 2.0);
// the two differ only in the texts of their variant.
#pragma once

#include <memory>
#include <string>

#include "plugins/core/dllcore.h"

namespace plugins {

// Plain texts only, so that the variants are ready before the library creates its core.
struct TAccessVariant {
  const char *ModuleName;
  const char *Description;
  const char *HeaderLine;       // second line of the module
  const char *DatabaseRoutine;  // heading of the main routine, without "()"
  const char *TableRoutine;     // heading of a table routine, without the number and "()"
  const char *RefIntRoutine;    // heading of the relations routine, without "()"
  const char *Cascade;          // the relation attributes
  const char *TypeNames[11];
};

extern const TAccessVariant Access7Variant;
extern const TAccessVariant Access2Variant;

std::unique_ptr<TDLLCore> CreateAccessGenerator(const TAccessVariant &variant);

}  // namespace plugins
