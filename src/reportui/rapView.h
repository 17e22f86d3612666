#pragma once
// "Podgląd wydruku": the laid-out pages of a report with its toolbar (print,
// export, first/previous/next/last page, the page box, whole page, page
// width, the zoom box, close), every button reached by Tab, and the keys
// Ctrl+P (print), Page Up and Page Down, Ctrl+Home and Ctrl+End (first and
// last page) and Escape (close). The window owns the report it shows (shared
// with whoever made it), so no printout can free what it still shows; its
// print button prints that same report after the printer dialog.
#include "core/apperror.h"
#include "reportengine/reportlayout.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QTimer;
class QToolBar;
class rapViewArea;

class rapView : public QDialog {
    Q_OBJECT
public:
    // Zoom levels as the viewer takes them: 1 page width, 2 whole page,
    // otherwise a percentage (25 to 400; other values are brought inside).
    enum { ZoomPageWidth = 1, ZoomWholePage = 2, ZoomMin = 25, ZoomMax = 400 };
    // The grey border around a page fitted to the window, in pixels; the
    // room left on the screen for the window manager's frame.
    enum { PageBorder = 6, FrameAllowance = 24 };

    explicit rapView(std::shared_ptr<lumo::report::Report> report, QWidget *parent = nullptr);
    ~rapView() override;

    // The window enabled and focused again when the preview closes.
    QPointer<QWidget> oknoParent;
    // The printout after the printer dialog; by default the report shown is
    // printed on the printer with the range and copies chosen. The print
    // dialog puts a new printout in print mode here.
    std::function<void(QPrinter &, const lumo::report::PrintRange &)> printOut;
    // "Zapisz do pliku...": the print dialog puts the export dialog for the
    // printout shown here; without it the button is off.
    std::function<void()> exportOut;

    const std::shared_ptr<lumo::report::Report> &report() const { return m_report; }
    // Every page counted (the window counts them after showing page 1).
    int pageCount() const;
    int currentPage() const { return m_page; }
    void showPage(int page); // brought inside 1..pageCount
    void zoom(int level);
    int zoomLevel() const { return m_zoom; }
    // The zoom in percent the page is drawn at now (also in the page modes).
    double zoomPercent() const;
    // Runs a toolbar command by its tag ("Print", "Eksport", "First", "Prev",
    // "Next", "Last", "Page", "Width").
    void command(const QString &tag);
    // How often a piece of the take found the file held by another station
    // and left it for a later turn.
    int heldTries() const { return m_heldTries; }
    // How long the take goes on trying between turns before a piece waits
    // for the file (HeldTriesDefaultMs; tests: longer than any machine's pace, so
    // that only the window's tries are seen); returns the one before.
    static int setHeldTriesMs(int ms);
    static constexpr int HeldTriesDefaultMs = 300;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void done(int r) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void render();
    void countMore();
    bool countSlice(const lumo::report::RowSet *taking = nullptr);
    void layOutAnew(int generation);
    void startCounting();
    void pageBoxEntered();
    void zoomBoxEntered();
    void print();
    void giveBack();
    void takeRest(); // the rows of the report's set not taken yet
    // Until page 1's rows are taken the window says the printout is being
    // prepared (in the page's place, beside the page box and to a screen
    // reader); a page asked for meanwhile is taken then.
    void showPreparing();
    void preparePageOne();
    void failed(const QString &label, const lumo::Error &e);
    void showProgress();

    std::shared_ptr<lumo::report::Report> m_report;
    int m_page = 1;
    int m_zoom = 100;
    QToolBar *m_left = nullptr;
    QToolBar *m_right = nullptr;
    QToolBar *m_close = nullptr;
    QLineEdit *m_pageBox = nullptr;
    QLabel *m_pageCount = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QAction *m_exportAction = nullptr;
    QAction *m_pageAction = nullptr;
    QAction *m_widthAction = nullptr;
    rapViewArea *m_viewer = nullptr;
    QLabel *m_pageImage = nullptr;
    QTimer *m_counting = nullptr;
    bool m_dataFailure = false; // the printout cannot be whole: said once, nothing more shown
    bool m_preparing = false;   // no row of the set taken yet: page 1 comes once its rows do
    bool m_countFailed = false; // the count failed (told): no number of pages is shown
    int m_shownGeneration = 0;  // the set's generation the pages were laid out from
    bool m_redraw = false;      // the pages were laid out anew: the page shown is drawn on the next tick
    // The page image shown: which page, at what resolution, from which
    // layout, with the count known or not. The same again is not drawn again.
    struct Drawn {
        int page = 0;
        double dpi = 0;
        int layout = -1;
        bool counted = false;
        bool operator==(const Drawn &) const = default;
    };
    Drawn m_drawn;
    int m_layout = 0; // bumped whenever the pages are laid out anew
    // One tick of the event loop after page 1 does one piece of work: a read
    // of the set (the set keeps a read short), a redraw, or a slice of the
    // count: at most as many pages as the ticks before managed in SliceMs
    // (at most twice the last tick's, at least one) and no longer than
    // SliceMs.
    static constexpr int SliceMs = 25;
    static constexpr int MaxSlicePages = 2000;
    int m_slicePages = 4;
    // While the set is being taken, every other turn (and every turn that
    // finds the file held) counts the pages its rows taken so far allow:
    // the count stays TakenAhead rows and twice the most rows a page held
    // before the last row taken.
    bool m_countTurn = false;
    int m_pageRows = 0;
    static constexpr int TakenAhead = 256;
    static constexpr int PaintWaitMs = 200;
    // A piece of the take that found the file held by another station is
    // tried again HeldRetryMs later; held HeldTriesDefaultMs in a row
    // (setHeldTriesMs), the next piece waits for the file.
    static constexpr int HeldRetryMs = 4;
    QElapsedTimer m_heldFor;
    int m_heldTries = 0;
    static constexpr int ProgressEveryMs = 200;
    QElapsedTimer m_progressShown;
};
