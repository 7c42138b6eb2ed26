#pragma once
// The print preview dialog (one page as it will be printed, with size, centring and fit-to-page
// choices) and the modeless "Printing..." window with its page gauge.
#include <QDialog>
#include <QImage>
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPainter;
class QPrinter;
class QPushButton;
class QSpinBox;
class THGauge;

// The program's one printer object, shared by every window that prints.
QPrinter &Printer();

// What the preview reads of the printer.
struct TPrinterState {
    bool Installed = false;
    QString Name;
    bool Landscape = false;
    QSize PageSize;   // in device pixels
    int DpiX = 96;
};
// The real printer's state (Installed from PrinterInstalled()).
TPrinterState CurrentPrinterState();
// Replaces where the state comes from (tests); nullptr: the real printer.
void SetPrinterStateSource(std::function<TPrinterState()> Source);

// The caller's page painter: Scale is the size factor (size percent / 100), which it may change.
using TPreviewDrawProc = std::function<void(double &Scale, bool Center, bool FitToPage, QPainter &Canvas)>;

class TFormPrintPreview : public QDialog {
    Q_OBJECT
public:
    // The caption becomes "Print Preview - " + Title when Title is not empty. Without scale
    // controls the size edit, its labels and both check boxes are hidden.
    TFormPrintPreview(QWidget *AOwner, const QString &Title, bool ShowScaleControls);
    static TFormPrintPreview *CreatePreview(QWidget *AOwner, const QString &Title, bool ShowScaleControls)
    {
        return new TFormPrintPreview(AOwner, Title, ShowScaleControls);
    }

    double Scale = 1.0;
    TPreviewDrawProc DrawProc;
    bool Landscape = false;

    // Draws the preview when a printer is installed, then shows the dialog modally; the result is
    // Accepted when the user chose Print.
    int Execute();
    bool FitToPageChecked() const;
    bool CenterChecked() const;

    void LayoutPage();
    void RefreshPrinterInfo();
    void DrawPreview();
    // A new size in percent: 1 to 1000 unchecks "Fit to page" and redraws; other values are ignored.
    void SizeChanged(int Value);
    void FitToPageClicked();
    // The printer setup; by default the page setup dialog on Printer().
    std::function<void()> OnPrinterSetup;

    QPushButton *btnPrint = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnPrinter = nullptr;
    QCheckBox *cbCenter = nullptr;
    QCheckBox *cbFitToPage = nullptr;
    QSpinBox *seSize = nullptr;
    QLabel *lblSize = nullptr;
    QLabel *lblPercent = nullptr;
    QLabel *lblPrinter = nullptr;
    QFrame *pnlBorder = nullptr;
    QFrame *pnlPage = nullptr;
    QFrame *pnlShadowRight = nullptr;
    QFrame *pnlShadowBottom = nullptr;
    QLabel *imgPage = nullptr;
    // The last preview drawn; null when none was.
    QImage Preview;

protected:
    void resizeEvent(QResizeEvent *E) override;
};

class TFormPrintProgress : public QDialog {
    Q_OBJECT
public:
    TFormPrintProgress(QWidget *AOwner, const QString &Title, int16_t PageCount);
    static TFormPrintProgress *CreateProgress(QWidget *AOwner, const QString &Title, int16_t PageCount)
    {
        return new TFormPrintProgress(AOwner, Title, PageCount);
    }
    ~TFormPrintProgress() override;

    bool CanCloseNow = false;
    void StepProgress();
    // Cancel: aborts the printer's job; by default Printer().abort().
    std::function<void()> OnAbort;

    QLabel *lblName = nullptr;
    THGauge *Gauge = nullptr;
    QPushButton *btnCancel = nullptr;

    void reject() override;

protected:
    void closeEvent(QCloseEvent *E) override;
};
