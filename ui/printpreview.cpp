/*
 * Shows one page in a modal preview painted by the caller's DrawProc, and reports print progress
 * in a window that refuses to close until it is allowed to. What the preview knows of the printer
 * comes from CurrentPrinterState, asked anew at each step, and an installed source can replace the
 * real one. The size box, the check boxes and the printer button lead to DrawPreview, which hands
 * the scale to DrawProc and writes back what the painter leaves in it. Signal blockers keep that
 * write-back from being taken for user input.
 */
#include "ui/printpreview.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "engine/forms/formutil.h"
#include "ui/hgauge.h"

namespace {

std::function<TPrinterState()> &stateSource()
{
    static std::function<TPrinterState()> s;
    return s;
}

constexpr int kShadow = 7;

} // namespace

QPrinter &Printer()
{
    // Built on the first call rather than at program start, because QPrinter needs the application
    // object to exist.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

TPrinterState CurrentPrinterState()
{
    if (stateSource())
        return stateSource()();
    TPrinterState s;
    s.Installed = PrinterInstalled();
    // The defaults stay in the other fields, and Printer() is not created for nothing.
    if (!s.Installed)
        return s;
    QPrinter &p = Printer();
    // A QPrinter without a chosen name stands for the system's default printer, so that name is
    // shown instead.
    s.Name = p.printerName().isEmpty() ? QPrinterInfo::defaultPrinter().printerName() : p.printerName();
    s.Landscape = p.pageLayout().orientation() == QPageLayout::Landscape;
    // This is the printable area without the margins, not the whole sheet: 8 by 11 inches at 600
    // dpi gives 4800 x 6600.
    s.PageSize = p.pageLayout().paintRectPixels(p.resolution()).size();
    s.DpiX = p.resolution();
    return s;
}

void SetPrinterStateSource(std::function<TPrinterState()> Source)
{
    stateSource() = std::move(Source);
}

// ---- Preview -------------------------------------------------------------------------------------

TFormPrintPreview::TFormPrintPreview(QWidget *AOwner, const QString &Title, bool ShowScaleControls)
    : QDialog(AOwner)
{
    setObjectName(QStringLiteral("FormPrintPreview"));
    setProperty("helpContext", 2200);
    setWindowTitle(Title.isEmpty() ? QStringLiteral("Print Preview") : QStringLiteral("Print Preview - ") + Title);
    auto *row = new QHBoxLayout(this);
    pnlBorder = new QFrame(this);
    pnlBorder->setObjectName(QStringLiteral("pnlBorder"));
    pnlBorder->setFrameShape(QFrame::StyledPanel);
    pnlBorder->setMinimumSize(330, 340);
    row->addWidget(pnlBorder, 1);
    lblPrinter = new QLabel(pnlBorder);
    lblPrinter->setObjectName(QStringLiteral("lblPrinter"));
    pnlShadowRight = new QFrame(pnlBorder);
    pnlShadowBottom = new QFrame(pnlBorder);
    for (QFrame *s : {pnlShadowRight, pnlShadowBottom}) {
        s->setAutoFillBackground(true);
        QPalette pal = s->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
        s->setPalette(pal);
    }
    pnlPage = new QFrame(pnlBorder);
    pnlPage->setObjectName(QStringLiteral("pnlPage"));
    pnlPage->setFrameShape(QFrame::Box);
    pnlPage->setAutoFillBackground(true);
    QPalette white = pnlPage->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlPage->setPalette(white);
    imgPage = new QLabel(pnlPage);

    auto *column = new QVBoxLayout;
    row->addLayout(column);
    btnPrint = new QPushButton(QStringLiteral("&Print"), this);
    btnPrint->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnPrinter = new QPushButton(QStringLiteral("P&rinter..."), this);
    cbCenter = new QCheckBox(QStringLiteral("&Center of page"), this);
    cbCenter->setChecked(true);
    cbFitToPage = new QCheckBox(QStringLiteral("&Fit to page"), this);
    lblSize = new QLabel(QStringLiteral("Size"), this);
    seSize = new QSpinBox(this);
    seSize->setRange(0, 9999); // values outside 1..1000 are refused by SizeChanged
    seSize->setValue(100);
    lblPercent = new QLabel(QStringLiteral("%"), this);
    for (QWidget *w : {static_cast<QWidget *>(btnPrint), static_cast<QWidget *>(btnCancel),
                       static_cast<QWidget *>(btnPrinter), static_cast<QWidget *>(cbCenter),
                       static_cast<QWidget *>(cbFitToPage), static_cast<QWidget *>(lblSize),
                       static_cast<QWidget *>(seSize), static_cast<QWidget *>(lblPercent)})
        column->addWidget(w);
    column->addStretch(1);

    connect(btnPrint, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPrinter, &QPushButton::clicked, this, [this] {
        if (OnPrinterSetup) {
            OnPrinterSetup();
        } else {
            QPageSetupDialog dialog(&Printer(), this);
            dialog.exec();
        }
        RefreshPrinterInfo();
    });
    // Connected after the starting value is set, so building the dialog does not count as a size
    // change.
    connect(seSize, &QSpinBox::valueChanged, this, &TFormPrintPreview::SizeChanged);
    // The clicked signal comes from the user and not from setChecked, so SizeChanged can clear
    // this box without running FitToPageClicked.
    connect(cbFitToPage, &QCheckBox::clicked, this, &TFormPrintPreview::FitToPageClicked);
    connect(cbCenter, &QCheckBox::clicked, this, [this] { DrawPreview(); });

    btnPrint->setEnabled(CurrentPrinterState().Installed);
    Scale = 1.0;
    // Hidden controls still feed DrawPreview with their starting values: size 100, centred, not
    // fitted.
    if (!ShowScaleControls)
        for (QWidget *w : {static_cast<QWidget *>(seSize), static_cast<QWidget *>(lblSize),
                           static_cast<QWidget *>(lblPercent), static_cast<QWidget *>(cbCenter),
                           static_cast<QWidget *>(cbFitToPage)})
            w->hide();
    resize(520, 380);
    LayoutPage();
    RefreshPrinterInfo();
}

int TFormPrintPreview::Execute()
{
    if (CurrentPrinterState().Installed)
        DrawPreview();
    return exec();
}

bool TFormPrintPreview::FitToPageChecked() const
{
    return cbFitToPage->isChecked();
}

bool TFormPrintPreview::CenterChecked() const
{
    return cbCenter->isChecked();
}

void TFormPrintPreview::LayoutPage()
{
    TPrinterState printer = CurrentPrinterState();
    Landscape = printer.Installed && printer.Landscape;
    // The drawn sheet has a fixed size whatever the real paper is; only the orientation swaps its
    // sides.
    QSize page = Landscape ? QSize(297, 210) : QSize(210, 297);
    int labelHeight = lblPrinter->sizeHint().height();
    // With a border panel of 330 x 340, an upright page and a label 16 high, left is 60 and top is
    // 21 - 16 = 5. The page is moved up by the label's height to leave room for the printer name
    // below it.
    int left = (pnlBorder->width() - page.width()) / 2;
    int top = (pnlBorder->height() - page.height()) / 2 - labelHeight;
    pnlPage->setGeometry(left, top, page.width(), page.height());
    imgPage->setGeometry(0, 0, page.width(), page.height());
    // Both strips lie outside the page and are shifted by kShadow along it, so the page seems lit
    // from the top left.
    pnlShadowRight->setGeometry(left + page.width(), top + kShadow, kShadow, page.height());
    pnlShadowBottom->setGeometry(left + kShadow, top + page.height(), page.width(), kShadow);
    lblPrinter->setGeometry(0, pnlBorder->height() - labelHeight, pnlBorder->width(), labelHeight);
}

void TFormPrintPreview::RefreshPrinterInfo()
{
    TPrinterState printer = CurrentPrinterState();
    if (!printer.Installed) {
        lblPrinter->setText(QStringLiteral("No printers installed!"));
        return;
    }
    lblPrinter->setText(printer.Name);
    // Landscape still holds the orientation of the last layout, so the page is laid out again only
    // when the printer's differs.
    if (printer.Landscape != Landscape)
        LayoutPage();
    DrawPreview();
}

void TFormPrintPreview::DrawPreview()
{
    TPrinterState printer = CurrentPrinterState();
    if (!printer.Installed)
        return;
    QImage bitmap(pnlPage->size(), QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    // Text is measured as on paper.
    int dpm = static_cast<int>(std::lround(printer.DpiX / 0.0254));
    // Point sizes now turn into printer pixels: at 600 dpi this is 23622 dots per metre, and a
    // 10-point font is about 83 units high. The window set below counts in the same units, so text
    // keeps its proportion to the page.
    bitmap.setDotsPerMeterX(dpm);
    bitmap.setDotsPerMeterY(dpm);
    {
        QPainter canvas(&bitmap);
        canvas.setBrush(Qt::black);
        canvas.setPen(Qt::black);
        QSize page = printer.PageSize.isEmpty() ? bitmap.size() : printer.PageSize;
        // DrawProc can use printer coordinates, which the painter shrinks to the bitmap: on a page
        // 4200 wide shown 210 wide, x = 2100 lands at 105. An empty page size makes the mapping
        // one to one.
        canvas.setWindow(0, 0, page.width(), page.height());
        canvas.setViewport(0, 0, bitmap.width(), bitmap.height());
        int size = seSize->value();
        // The box can hold 0 or more than 1000, and a click on a check box still draws then; such
        // values count as 100 percent. A size of 250 gives 2.5.
        Scale = size >= 1 && size <= 1000 ? size / 100.0 : 1.0;
        if (DrawProc)
            DrawProc(Scale, cbCenter->isChecked(), cbFitToPage->isChecked(), canvas);
    }
    {
        // DrawProc may have changed Scale, for instance to 0.734, which is shown as 73. Without
        // the blocker, setValue would call SizeChanged, which would clear "Fit to page" and draw a
        // second time.
        QSignalBlocker block(seSize);
        seSize->setValue(static_cast<int>(std::lround(Scale * 100)));
    }
    imgPage->setPixmap(QPixmap::fromImage(bitmap));
    Preview = bitmap;
}

void TFormPrintPreview::SizeChanged(int Value)
{
    if (Value < 1 || Value > 1000)
        return;
    if (cbFitToPage->isChecked())
        cbFitToPage->setChecked(false);
    // FitToPageClicked may have locked this box; a size typed by hand makes centring a free choice
    // again.
    cbCenter->setEnabled(true);
    DrawPreview();
}

// Fitting implies centring, so "Center of page" is ticked and locked while "Fit to page" is on.
// After fitting is turned off it stays ticked but can be changed.
void TFormPrintPreview::FitToPageClicked()
{
    {
        QSignalBlocker block(cbCenter);
        cbCenter->setChecked(true);
    }
    cbCenter->setEnabled(!cbFitToPage->isChecked());
    DrawPreview();
}

void TFormPrintPreview::resizeEvent(QResizeEvent *E)
{
    QDialog::resizeEvent(E);
    // The page keeps its size and is only centred again, so the pixmap already shown needs no
    // redraw.
    LayoutPage();
}

// ---- Progress ------------------------------------------------------------------------------------

TFormPrintProgress::TFormPrintProgress(QWidget *AOwner, const QString &Title, int16_t PageCount)
    : QDialog(AOwner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FormPrintProgress"));
    setProperty("helpContext", 2211);
    setWindowTitle(QStringLiteral("Printing..."));
    auto *column = new QVBoxLayout(this);
    lblName = new QLabel(Title, this);
    Gauge = new THGauge(this);
    Gauge->setMinimumSize(200, 20);
    Gauge->SetMaxValue(PageCount);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    column->addWidget(lblName);
    column->addWidget(Gauge);
    column->addWidget(btnCancel, 0, Qt::AlignHCenter);
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        // Cancel only aborts the job. The window stays open until CanCloseNow is set or the owner
        // deletes it.
        if (OnAbort)
            OnAbort();
        else
            Printer().abort();
    });
    CanCloseNow = false;
}

TFormPrintProgress::~TFormPrintProgress()
{
    CanCloseNow = true;
}

void TFormPrintProgress::StepProgress()
{
    Gauge->SetProgress(Gauge->Progress() + 1);
    // Unlike update, repaint draws at once, so the gauge moves even while a printing loop keeps
    // the event loop from running.
    Gauge->repaint();
}

// Escape arrives here and a request to close the window in closeEvent, so both must check
// CanCloseNow.
void TFormPrintProgress::reject()
{
    if (CanCloseNow)
        QDialog::reject();
}

void TFormPrintProgress::closeEvent(QCloseEvent *E)
{
    if (CanCloseNow)
        QDialog::closeEvent(E);
    else
        E->ignore();
}
