#pragma once
// Window, message, menu and device helpers.
#include <QEvent>
#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPaintDevice;
class QPainter;
class QWidget;

// Posted to the main window to make it refresh the enabled state of its commands.
constexpr QEvent::Type UM_UPDATECOMMANDS = static_cast<QEvent::Type>(QEvent::User + 1);

// The window that receives UM_UPDATECOMMANDS; set by the main window, nullptr while there is none.
void SetMainFormWidget(QWidget *MainForm);
QWidget *MainFormWidget();

// Nothing for nullptr; otherwise shows the window, restores it when minimised, and posts
// UM_UPDATECOMMANDS to the main window.
void ShowChildForm(QWidget *Form);

// One pass over the pending events: paint and other non-input events run, user input (mouse,
// keyboard, wheel, touch, context menus) is dropped; a quit request marks the application as
// terminating and still ends the main loop. False when there was nothing to process.
bool ProcessPaintMessage();
// ProcessPaintMessage until nothing is left (bounded, so that a repeating timer cannot keep it).
void ProcessPaintMessages();
// Processes events at least once, then until Milliseconds have passed or the application is
// terminating. A negative value gives the single pass.
void Delay(int16_t Milliseconds);
// True once a quit was requested (or set for it).
bool ApplicationTerminating();
void SetApplicationTerminating(bool Value);

// Segmented addresses do not exist here: the address itself.
inline const void *LogicalAddress(const void *Address) { return Address; }

// A popup menu owned by Owner, without object name, holding Items (which it takes over). AutoPopup
// is kept as the menu's "autoPopup" property for the control that shows it on a right click.
QMenu *MakePopupMenu(QWidget *Owner, bool AutoPopup, const std::vector<QAction *> &Items);
// An enabled, unchecked item without object name; Hint is its status tip, HelpContext is kept as the
// "helpContext" property.
QAction *MakeMenuItem(const QString &Caption, const QString &Hint, const QKeySequence &ShortCut,
                      std::function<void()> OnClick, int HelpContext);
// A submenu without object name, holding Items, with its hint and help context on its menu action.
QMenu *MakeSubMenu(const QString &Caption, const QString &Hint, int HelpContext,
                   const std::vector<QAction *> &Items);

// True when a printer exists and a default one is chosen; false on any failure while asking.
bool PrinterInstalled();
int PixelsPerInchX(const QPaintDevice *Device);
int PixelsPerInchY(const QPaintDevice *Device);
// Horizontal resolution of the painter's device; 96 without a device.
int CanvasPixelsPerInch(const QPainter *Canvas);
// Units x the average character width of the application font, divided by 4, in 16 bits.
int16_t DialogUnitsToPixels(int16_t Units);
