#pragma once
// Installs the GLR engine's reduction of one type as the reducer of the grammar editing
// operations (ReduceNominalizedFactType), which cannot reach the GLR engine themselves. The
// program calls it once at start-up.
void InstallReduceFactTypeHook();
