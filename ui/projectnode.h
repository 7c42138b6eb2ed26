#pragma once
// A project entry as the document windows see it: the project model's entry classes (kind, file
// name, and for a grammar entry the grammar it was copied from). A document window borrows its entry.
#include "shell/settings/projectmodel.h"
