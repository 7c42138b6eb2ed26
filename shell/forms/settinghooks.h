#pragma once
// What the classify window and the diagram take from the settings and the shell: the QE options
// (project options of the open project, else the configuration's defaults), the configuration's
// default diagram style, and the text editor window for the diagram's text blocks.
void InstallSettingHooks();
void RemoveSettingHooks();
