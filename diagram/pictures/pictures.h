#pragma once
// The diagram's own drawing in the windows of other subsystems: the preview of the step-by-step
// windows and of the primary key and column-fix editors, and the fact type documentation page's
// picture.
#include <string>

class QWidget;
class TMG;
class TExpCache;
class TGLRPreview;
struct TGLRPreviewStyle;

// The GLR windows' preview: a display-only drawing page bound to the grammar.
TGLRPreview *MakeDiagramGLRPreview(QWidget *Parent, TMG &MG, TExpCache *ExpCache, int PageWidth, int PageHeight,
                                   int ZoomUnit, const TGLRPreviewStyle &Style);
// Registers it with the GLR windows.
void InstallGLRPreview();
// Fills the documentation page's diagram hook with the page's own hidden drawing.
void InstallDocDiagram();
// Both of the above.
void InstallDiagramPictures();
