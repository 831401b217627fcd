// A shown bitmap viewer: repaints and deferred events, drawn pixels, the display copy's
// worker with its gate, and the owner's points, rectangle and read-out driven by events.
#include "EventPump.h"
#include "GuiTestMain.h"
#include "ModalDialogs.h"
#include "Screenshot.h"
#include "TvkBitmapScrollBox.h"
#include "TvkException.h"
#include "TvkbScaleRotateThread.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Every observer call in order, with the points the owner holds.
class RecordingObserver : public MvkBitmapScrollBoxObserver
{
public:
    int GetPointCount(TvkBitmapScrollBox*) override { return static_cast<int>(points.size()); }
    // The index is not checked; it has to stay below what GetPointCount returned.
    void GetPoint(TvkBitmapScrollBox*, int index, TvkBitmapScrollBoxPoint& point) override { point = points[index]; }
    void GetSelectedPoints(TvkBitmapScrollBox*, std::set<int>& out) override { out = selected; }
    // The answer goes back through index: -1 names no point, and a test sets clickAnswer to 0 to
    // offer point 0.
    void OnClick(TvkBitmapScrollBox*, const wxPoint& pixel, bool, int& index) override
    {
        calls.push_back(wxString::Format("click %d,%d", pixel.x, pixel.y));
        index = clickAnswer;
    }
    void OnNotify(TvkBitmapScrollBox*, int code) override { calls.push_back(wxString::Format("notify %d", code)); }
    // Changes the stored point before it logs the call, so the next GetPoint returns the new
    // position, as with a real owner.
    void SetPointPosition(TvkBitmapScrollBox*, int index, const wxPoint& pixel) override
    {
        points[index].x = pixel.x;
        points[index].y = pixel.y;
        calls.push_back(wxString::Format("move %d to %d,%d", index, pixel.x, pixel.y));
    }
    void SetSelectedPoints(TvkBitmapScrollBox*, const std::set<int>& in) override { selected = in; }
    void OnRectangleChanged(TvkBitmapScrollBox*) override { calls.push_back("rectangle changed"); }
    void OnRectangleDragged(TvkBitmapScrollBox*) override { calls.push_back("rectangle dragged"); }
    void OnViewChanged(TvkBitmapScrollBox*) override { calls.push_back("view changed"); }
    void OnPointClicked(TvkBitmapScrollBox*, int index) override { calls.push_back(wxString::Format("clicked %d", index)); }
    void OnPointDragged(TvkBitmapScrollBox*, int index) override { calls.push_back(wxString::Format("dragged %d", index)); }
    bool OnWheel(TvkBitmapScrollBox*, int kind, int delta, const wxPoint&, const wxPoint&) override
    {
        calls.push_back(wxString::Format("wheel %d %d", kind, delta));
        return true;
    }
    void OnMouseInsideChanged(TvkBitmapScrollBox*) override { calls.push_back("inside changed"); }
    // Only the last read-out is kept; it stays out of calls, where the tests count other events.
    void OnPixelInfo(TvkBitmapScrollBox*, int indicator, const wxString& text) override
    {
        lastIndicator = indicator;
        lastText = text;
    }

    // Compares whole strings, so a call with arguments must be given exactly as it was formatted,
    // such as "move 0 to 0,0".
    int Count(const wxString& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

    std::vector<TvkBitmapScrollBoxPoint> points;
    std::set<int> selected;
    std::vector<wxString> calls;
    int clickAnswer = -1;
    // Starts at a value that none of the tests expects, so a missing call cannot pass for a
    // read-out.
    int lastIndicator = -2;
    wxString lastText;
};

// Holds every worker in its gate until opened; an abort passes the gate as well.
class WorkerGate
{
public:
    WorkerGate()
    {
        TvkDisplayCopyHooks hooks;
        // Fills starts without a lock. The tests read it straight after SetZoom, so this hook has
        // to run on the main thread, inside the call that starts the worker.
        hooks.started = [this](const TvkDisplayCopyStart& start) { starts.push_back(start); };
        // Runs on the worker's thread before it does any work; what it shares with the test,
        // m_Closed, is therefore read under the lock.
        hooks.beforeWork = [this](TvkMultiLevelProgress& progress) {
            std::unique_lock lock(m_Lock);
            while (m_Closed)
            {
                // The lock is given up during the check, so that Open() on the main thread is not
                // held back by it.
                lock.unlock();
                // The result is not looked at: an abort leaves the loop as an exception, which is
                // the one way past a closed gate.
                progress.CheckAbort(true);
                lock.lock();
                // Nobody signals the condition on an abort, so the wait ends every 2 ms to check
                // for one. A spurious wake-up only repeats the loop.
                m_Signal.wait_for(lock, std::chrono::milliseconds(2));
            }
        };
        // The hooks are global and the call returns the ones it replaces; the destructor puts
        // those back.
        m_Previous = SetDisplayCopyHooks(hooks);
    }
    ~WorkerGate()
    {
        // Opens first, so that no worker is left waiting on members about to go, then takes out
        // the hooks, which hold a pointer to this gate.
        Open();
        SetDisplayCopyHooks(m_Previous);
    }
    void Open()
    {
        std::scoped_lock lock(m_Lock);
        // The gate never closes again: workers started after this pass straight through.
        m_Closed = false;
        m_Signal.notify_all();
    }

    // One entry for each worker started, in order; the tests read from it how many copies were
    // begun and with which angle and zoom.
    std::vector<TvkDisplayCopyStart> starts;

private:
    std::mutex m_Lock;
    std::condition_variable m_Signal;
    bool m_Closed = true;
    TvkDisplayCopyHooks m_Previous;
};

// Linux lists one directory entry per thread of the process here. The count includes the toolkit's
// own threads, so it is useful only in comparison with an earlier count.
int ThreadCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// An RGB bitmap whose pixel (x, y) gets its three bytes from pixel(x, y, p).
template <typename Pixel>
TvkMemBitmap FilledRgb(int width, int height, Pixel pixel)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, 3, vkpf8BitInt, false);
    // Line pointers are taken only between BeginWrite and EndWrite. The callback gets the address
    // of its own pixel, three bytes per pixel from the line's start, and should set all three.
    bitmap.BeginWrite();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixel(x, y, bitmap.GetLine(y) + x * 3);
    bitmap.EndWrite();
    return bitmap;
}

// An RGB bitmap whose pixel (x, y) is (x * 7, y * 5, (x + y) * 3) modulo 256.
TvkMemBitmap Pattern(int width, int height)
{
    return FilledRgb(width, height, [](int x, int y, std::uint8_t* p) {
        // Neighbours differ in two channels at least, by 7 or 5 and by 3, so a drawing shifted by
        // one pixel shows. The bytes wrap: x = 70 gives 490, stored as 234.
        p[0] = static_cast<std::uint8_t>(x * 7);
        p[1] = static_cast<std::uint8_t>(y * 5);
        p[2] = static_cast<std::uint8_t>((x + y) * 3);
    });
}

// A gentle ramp: (x, y, 128), so that block averages taken a pixel apart differ by at most 1.
TvkMemBitmap Ramp(int width, int height)
{
    return FilledRgb(width, height, [](int x, int y, std::uint8_t* p) {
        // Width and height must not exceed 256, or the ramp wraps and block averages across the
        // jump no longer stay close.
        p[0] = static_cast<std::uint8_t>(x);
        p[1] = static_cast<std::uint8_t>(y);
        p[2] = 128;
    });
}

class BitmapScrollBoxTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip returns from SetUp with frame still null. GoogleTest calls TearDown all the same,
        // hence the check there.
        SKIP_WITHOUT_DISPLAY();
        frame = new wxFrame(nullptr, wxID_ANY, "viewer", wxPoint(40, 40), wxSize(420, 340));
        viewer = new TvkBitmapScrollBox(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // The viewer fills the frame, so resizing the frame resizes the viewer to the frame's
        // client size; the resize test relies on that.
        sizer->Add(viewer, 1, wxEXPAND);
        frame->SetSizer(sizer);
        viewer->SetObserver(&observer);
        // Handlers bound at run time are asked before those of the class. Skip() lets the event go
        // on, so the viewer still paints itself.
        viewer->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
        frame->Show();
        // A window is mapped some time after Show(). Events, sizes and screenshots mean little
        // before that, so the layout waits for it.
        PumpUntil([this] { return viewer->IsShownOnScreen(); }, "the viewer on screen");
        frame->Layout();
        // Clears what showing and laying out queued, so the tests begin with no repaint or
        // notification left over.
        PumpPending();
    }
    void TearDown() override
    {
        // A frame is destroyed later, from the event loop; pumping here makes that happen while
        // observer, which the viewer points to, still exists.
        if (frame)
            frame->Destroy();
        PumpPending();
    }

    // The end of a copy may itself queue events, such as the repaint with the new picture; the
    // second pump handles those before the test goes on.
    void WaitForCopy()
    {
        PumpUntil([this] { return !viewer->IsCopyRunning(); }, "the display copy");
        PumpPending();
    }
    // Sends an event straight to the viewer and returns after it was handled; the system pointer
    // does not move. A motion with leftDown false tells the viewer that the button is up, which is
    // how the tests end a drag or an edit.
    void Mouse(wxEventType type, const wxPoint& client, int modifiers = 0, bool leftDown = false)
    {
        wxMouseEvent event(type);
        event.SetEventObject(viewer);
        event.SetPosition(client);
        // A press carries its own button state, so callers pass leftDown only for motions.
        event.m_leftDown = leftDown || type == wxEVT_LEFT_DOWN;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_altDown = (modifiers & wxMOD_ALT) != 0;
        viewer->GetEventHandler()->ProcessEvent(event);
    }
    void Key(int code)
    {
        // A character event sent directly, so the viewer needs no keyboard focus for it.
        wxKeyEvent event(wxEVT_CHAR);
        event.SetEventObject(viewer);
        event.m_keyCode = code;
        viewer->GetEventHandler()->ProcessEvent(event);
    }
    // One tick of the viewer's 50 ms timer.
    void Tick()
    {
        // The timer is never started and has no owner; the event takes its id, by which the
        // viewer's handler is found. Calling the handler directly makes a tick happen now, without
        // waiting for the real timer.
        wxTimer timer(nullptr, TvkBitmapScrollBox::kTimerId);
        wxTimerEvent event(timer);
        viewer->GetEventHandler()->ProcessEvent(event);
    }
    // The canvas position of a pixel's centre in client coordinates.
    wxPoint ClientOf(const wxPoint& pixel) const
    {
        // PixelToCanvas counts from the canvas's corner, mouse events from the visible area's; the
        // scroll position is the difference.
        return viewer->GetGeometry().PixelToCanvas(pixel) - viewer->GetViewStartPixels();
    }

    wxFrame* frame = nullptr;
    TvkBitmapScrollBox* viewer = nullptr;
    RecordingObserver observer;
    int paints = 0;
};
}

TEST_F(BitmapScrollBoxTest, TwoStepCreationFromTheClassName)
{
    // The class must be registered with wxWidgets' run-time class information. Otherwise the
    // lookup returns null, which the cast passes on to the check below.
    auto* created = dynamic_cast<TvkBitmapScrollBox*>(wxCreateDynamicObject("TvkBitmapScrollBox"));
    ASSERT_NE(created, nullptr);
    ASSERT_TRUE(created->Create(frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 80)));
    EXPECT_EQ(created->GetName(), "panel");
    EXPECT_TRUE(created->AcceptsFocus());
    EXPECT_EQ(created->GetZoom(), 1);
    // The screen tests count on these two defaults: they look for the picture 10 pixels from the
    // client corner, and at its real size.
    EXPECT_EQ(created->GetMargin(), 10);
    created->Destroy();
}

TEST_F(BitmapScrollBoxTest, UnchangedSettingsRepaintNothing)
{
    viewer->SetBitmap(Pattern(60, 40));
    PumpPending();
    paints = 0;
    viewer->SetZoomAndRotation(1, 0, true);
    // The copy equals the bitmap already shown, and setting it must be recognised as no change.
    TvkMemBitmap same = viewer->GetBitmap();
    viewer->SetBitmap(same);
    viewer->SetMargin(10);
    PumpPending();
    EXPECT_EQ(paints, 0);
    // The counterpart: a real change does raise the counter, so the zero above is not due to a
    // handler that never runs.
    viewer->SetZoom(2, false);
    PumpUntil([this] { return paints > 0; }, "a repaint");
}

TEST_F(BitmapScrollBoxTest, TenScrollEventsGiveOneViewChangeAndOneRepaint)
{
    viewer->SetBitmap(Pattern(2000, 1500));
    PumpPending();
    // Setting the bitmap may already have reported a view change; only those of the scrolling are
    // to be counted.
    observer.calls.clear();
    // The count outlives the test body: a late repaint can still arrive while the frame goes.
    const auto refreshes = std::make_shared<int>(0);
    viewer->Bind(vkEVT_SCROLLBOX_REFRESH, [refreshes](wxCommandEvent& event) {
        ++*refreshes;
        event.Skip();
    });
    for (int i = 0; i < 10; ++i)
    {
        // Each event is handled at once, one after the other, with no pump between them. The
        // notification and the repaint are deferred, so ten scrolls have to share one of each.
        wxScrollWinEvent event(wxEVT_SCROLLWIN_LINEDOWN, 0, wxVERTICAL);
        event.SetEventObject(viewer);
        viewer->GetEventHandler()->ProcessEvent(event);
    }
    PumpPending();
    EXPECT_EQ(observer.Count("view changed"), 1);
    EXPECT_EQ(*refreshes, 1) << "one deferred full repaint";
    // Makes sure that the events did scroll; otherwise a single notification would prove little.
    EXPECT_GT(viewer->GetViewStartPixels().y, 0);
}

TEST_F(BitmapScrollBoxTest, ZoomKeepsTheCentrePixel)
{
    viewer->SetBitmap(Pattern(3000, 2000));
    viewer->CentreOn({1200, 900}, false);
    PumpPending();
    // The centre is in bitmap pixels, so it can be compared across zooms. Scrolling works in whole
    // canvas pixels, which allows it to move by one.
    const wxPoint before = viewer->GetVisibleCentre();
    viewer->SetZoom(3, false);
    const wxPoint after = viewer->GetVisibleCentre();
    EXPECT_NEAR(after.x, before.x, 1);
    EXPECT_NEAR(after.y, before.y, 1);
}

TEST_F(BitmapScrollBoxTest, EnsurePointVisibleRecentresNearTheEdgeOnly)
{
    viewer->SetBitmap(Pattern(3000, 2000));
    viewer->CentreOn({1500, 1000}, false);
    PumpPending();
    const wxRect visible = viewer->GetVisibleRect();
    // Canvas x of pixel p is p + 10 at zoom 1 (floor of p + 10.5).
    const wxPoint inside(visible.x + 30 - 10, visible.y + 100);
    viewer->EnsurePointVisible(inside);
    EXPECT_EQ(viewer->GetVisibleRect().GetPosition(), visible.GetPosition());
    const wxPoint near(visible.x + 29 - 10, visible.y + 100);
    viewer->EnsurePointVisible(near);
    EXPECT_NE(viewer->GetVisibleRect().GetPosition(), visible.GetPosition());
}

TEST_F(BitmapScrollBoxTest, ScreenShowsZoomedBlocksPlaceholderAndBlackSurround)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    viewer->SetBitmap(Pattern(40, 30));
    viewer->SetZoom(3, false);
    PumpPending();
    const wxImage zoomed = LoadScreenshot(Screenshot(viewer, "zoom3"));
    // The screenshot covers the whole window while drawing starts at the client area; this is the
    // distance between the two corners.
    const wxPoint origin = viewer->ClientToScreen(wxPoint(0, 0)) - viewer->GetScreenPosition();
    // The first and the last pixel and one between. Every canvas pixel of their 3 x 3 blocks is
    // compared, so smoothing or an offset of one pixel fails.
    for (const wxPoint pixel : {wxPoint(0, 0), wxPoint(5, 2), wxPoint(39, 29)})
        for (int dy = 0; dy < 3; ++dy)
            for (int dx = 0; dx < 3; ++dx)
                EXPECT_EQ(PixelAt(zoomed, origin.x + 10 + pixel.x * 3 + dx, origin.y + 10 + pixel.y * 3 + dy),
                          wxColour(pixel.x * 7, pixel.y * 5, (pixel.x + pixel.y) * 3))
                    << pixel.x << "," << pixel.y;
    // Half-way into the margin of 10, where no picture is drawn.
    EXPECT_EQ(PixelAt(zoomed, origin.x + 5, origin.y + 5), *wxBLACK);

    // The size stays without samples, so the placeholder takes the same 120 x 90 canvas pixels at
    // zoom 3, starting at (10, 10).
    viewer->ClearBitmap({40, 30});
    PumpPending();
    const wxImage empty = LoadScreenshot(Screenshot(viewer, "placeholder"));
    EXPECT_EQ(PixelAt(empty, origin.x + 30, origin.y + 25), *wxLIGHT_GREY);
    // Column 10 is the placeholder's left edge, drawn in the grey pen's colour around the light
    // fill.
    EXPECT_EQ(PixelAt(empty, origin.x + 10, origin.y + 25), wxGREY_PEN->GetColour());
    EXPECT_EQ(PixelAt(empty, origin.x + 5, origin.y + 25), *wxBLACK);
}

TEST_F(BitmapScrollBoxTest, NoWorkerForOneToOneOrUnturnedEnlargement)
{
    // The gate stays closed, so a worker started by mistake would both be recorded and still be
    // running at the checks.
    WorkerGate gate;
    viewer->SetBitmap(Pattern(64, 48));
    viewer->SetZoom(4, false);
    EXPECT_TRUE(gate.starts.empty());
    EXPECT_FALSE(viewer->IsCopyRunning());
    // A width of 0 means that there is no display copy; the view is drawn from the bitmap itself.
    EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 0);
}

TEST_F(BitmapScrollBoxTest, TurnedEnlargementUsesATurnedOneToOneCopy)
{
    WorkerGate gate;
    viewer->SetBitmap(Pattern(64, 48));
    viewer->SetZoomAndRotation(2, 1, false);
    ASSERT_EQ(gate.starts.size(), 1u);
    // Made from the source bitmap, since there is no copy yet to turn.
    EXPECT_FALSE(gate.starts[0].fromCopy);
    EXPECT_EQ(gate.starts[0].angle, 90);
    gate.Open();
    WaitForCopy();
    // The source's height of 48 becomes the width. The copy is not enlarged by 2, or it would be
    // 96 wide; enlarging is left to the drawing.
    EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 48);
    EXPECT_EQ(viewer->GetCopyZoom(), 2);
    // The turn is unchanged and the copy holds the pixels at their real size, so it serves zoom 4
    // as well; only the zoom noted with it changes.
    viewer->SetZoom(4, false);
    EXPECT_EQ(gate.starts.size(), 1u) << "only relabelled";
    EXPECT_EQ(viewer->GetCopyZoom(), 4);
}

TEST_F(BitmapScrollBoxTest, TurnsReuseTheReducedCopy)
{
    WorkerGate gate;
    // Open from the start: here the gate only records the starts.
    gate.Open();
    viewer->SetBitmap(Pattern(64, 48));
    viewer->SetZoomAndRotation(-4, 2, false);
    WaitForCopy();
    viewer->SetRotation(3, false);
    WaitForCopy();
    viewer->SetRotation(0, false);
    WaitForCopy();
    ASSERT_EQ(gate.starts.size(), 3u);
    EXPECT_FALSE(gate.starts[0].fromCopy);
    EXPECT_EQ(gate.starts[0].angle, 180);
    EXPECT_EQ(gate.starts[0].zoom, -4);
    for (int i = 1; i < 3; ++i)
    {
        // Going from 2 to 3 turns is a quarter turn, and so is 3 to 0, since turns count modulo 4.
        // The copy is already reduced, so the worker gets zoom 1; reducing by 4 again would leave
        // 4 pixels of 16.
        EXPECT_TRUE(gate.starts[i].fromCopy) << i;
        EXPECT_EQ(gate.starts[i].angle, 90) << i;
        EXPECT_EQ(gate.starts[i].zoom, 1) << i;
    }
    // 64 / 4 = 16: back at turn 0 the width comes from the source's width again.
    EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 16);
    EXPECT_EQ(viewer->GetCopyRotation(), 0);
}

TEST_F(BitmapScrollBoxTest, ASecondZoomChangeAbortsTheFirstWorker)
{
    WorkerGate gate;
    viewer->SetBitmap(Pattern(64, 48));
    viewer->SetZoom(-2, false);
    // The first worker is held in the gate, so it is still running now. It is told to abort, and
    // the new view has to wait for its report.
    viewer->SetZoom(-4, false);
    ASSERT_EQ(gate.starts.size(), 1u) << "the second waits for the first to report";
    // The report arrives through the event loop, so the second worker cannot start before the loop
    // runs.
    PumpUntil([&gate] { return gate.starts.size() == 2; }, "the second worker");
    EXPECT_EQ(gate.starts[1].zoom, -4);
    gate.Open();
    WaitForCopy();
    EXPECT_EQ(viewer->GetCopyZoom(), -4);
    // 64 / 4 = 16; a result of the aborted worker would be 32 wide.
    EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 16);
}

TEST_F(BitmapScrollBoxTest, SetBitmapDuringWorkDiscardsTheLateResult)
{
    WorkerGate gate;
    viewer->SetBitmap(Pattern(64, 48));
    viewer->SetZoom(-2, false);
    ASSERT_TRUE(viewer->IsCopyRunning());
    // Unlike a change of zoom, a new bitmap does not wait for the old worker's report: it gives
    // that worker up and starts its own at once.
    viewer->SetBitmap(Pattern(100, 80));
    EXPECT_EQ(gate.starts.size(), 2u);
    // The abandoned worker's report is queued already, and it arrives while the new worker is
    // still held. The viewer must drop it and leave the new worker alone; the gate opens as the
    // report is handed over, so that a viewer taking it for the new worker's waits for that
    // one's end instead of for ever. Checked right after the viewer's own handler returns,
    // before the new worker's report can arrive. The counts outlive the test body, since a
    // report can still arrive while the frame goes; the gate is touched by the first one only.
    struct Handover
    {
        // Counts the reports that come from the loop; those passed on by hand below are not
        // counted, as handingOver is tested first.
        int reports = 0;
        bool handingOver = false;
    };
    const auto handover = std::make_shared<Handover>();
    viewer->Bind(vkEVT_SCROLLBOX_COPY_READY, [this, handover, &gate](wxThreadEvent& event) {
        // Passing on the clone calls this handler again, before the viewer's own. The flag sends
        // that inner call, and any later report, straight on to the viewer.
        if (handover->handingOver || handover->reports++ > 0)
        {
            event.Skip();
            return;
        }
        gate.Open();
        handover->handingOver = true;
        // Clone() gives an object the caller owns. The original is not skipped, so it ends here
        // and the viewer gets the old report once, through the clone.
        const std::unique_ptr<wxEvent> late(event.Clone());
        viewer->GetEventHandler()->ProcessEvent(*late);
        handover->handingOver = false;
        EXPECT_TRUE(viewer->IsCopyRunning()) << "the new worker was taken over by the old report";
        EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 0);
        EXPECT_EQ(gate.starts.size(), 2u) << "a worker started again after the old report";
    });
    PumpUntil([handover] { return handover->reports > 0; }, "the abandoned worker's report");
    WaitForCopy();
    // One report of the abandoned worker and one of its successor: neither is lost and no further
    // worker ran.
    EXPECT_EQ(handover->reports, 2);
    EXPECT_EQ(gate.starts.size(), 2u);
    // 100 / 2 = 50; the abandoned copy of the 64 pixel wide bitmap would be 32.
    EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 50) << "the copy of the new bitmap, not the abandoned one";
}

// In fit mode a new bitmap changes the zoom while it is set, which starts the copy for the new
// view; setting the bitmap must not start a second worker over it. A worker started twice left
// the first one waiting for good and its late report restarting copies without end.
TEST_F(BitmapScrollBoxTest, ABitmapSetInFitModeStartsOneWorker)
{
    WorkerGate gate;
    // Fit mode comes before the bitmap, so that setting the bitmap changes the zoom from within.
    viewer->SetFitToWindow(true);
    viewer->SetBitmap(Pattern(1000, 800));
    // 1000 x 800 is larger than the window, so the fit must reduce it. At zoom 1 no copy would be
    // needed and the test would prove nothing.
    ASSERT_NE(viewer->GetGeometry().zoom, 1);
    EXPECT_EQ(gate.starts.size(), 1u);
    gate.Open();
    WaitForCopy();
    EXPECT_EQ(gate.starts.size(), 1u);
    EXPECT_EQ(viewer->GetCopyZoom(), viewer->GetGeometry().zoom);
}

TEST_F(BitmapScrollBoxTest, NarrowBitmapsAndThirdsReduceAsTheWorkerSays)
{
    WorkerGate gate;
    gate.Open();
    viewer->SetBitmap(Pattern(1, 64));
    viewer->SetZoom(-8, false);
    WaitForCopy();
    // 1 / 8 would round to nothing; a side is never reduced below one pixel, while the height
    // gives 64 / 8 = 8.
    EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 1);
    EXPECT_EQ(viewer->GetDisplayCopy().GetHeight(), 8);
    viewer->SetBitmap(Pattern(30, 31));
    viewer->SetZoom(-3, false);
    WaitForCopy();
    // As a float the factor lies just above a third, so 30 times it does not fall short of 10 when
    // the fraction is cut off.
    EXPECT_EQ(-1.0f / -3.0f, 0.33333334f);
    EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 10);
}

TEST_F(BitmapScrollBoxTest, DestroyingAViewerWithAGatedWorkerLeavesNoThread)
{
    int threadsBefore = 0;
    {
        WorkerGate gate;
        // A second viewer in the same frame, so it can be deleted here while the fixture's own
        // viewer stays.
        auto* doomed = new TvkBitmapScrollBox(frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
        doomed->SetBitmap(Pattern(64, 48));
        PumpPending();
        // Counted once the window is up: the toolkit starts threads of its own on first use.
        threadsBefore = ThreadCount();
        // Starts a worker that the closed gate holds for as long as nothing aborts it.
        doomed->SetZoom(-2, false);
        ASSERT_TRUE(doomed->IsCopyRunning());
        EXPECT_GT(ThreadCount(), threadsBefore);
        // Deleted while its worker is still held. The gate is closed until the end of this block,
        // so only an abort from the viewer can let the worker go.
        delete doomed;
    }
    // The thread may take a moment to disappear from the system's list. Fewer threads than before
    // are fine, as the toolkit may end some of its own.
    PumpUntil([threadsBefore] { return ThreadCount() <= threadsBefore; }, "the worker's end");
    PumpPending();
}

// A worker whose Run() fails throws, keeps the placeholder and leaves no thread behind: one
// made and never run would wait for ever, on memory freed with its object.
TEST_F(BitmapScrollBoxTest, AFailedRunThrowsKeepsThePlaceholderAndLeavesNoThread)
{
    TvkDisplayCopyHooks hooks;
    // Makes the start of the worker's thread fail, which could not be brought about reliably from
    // outside.
    hooks.failRun = true;
    const TvkDisplayCopyHooks previous = SetDisplayCopyHooks(hooks);
    viewer->SetBitmap(Pattern(64, 48));
    const int threadsBefore = ThreadCount();
    try
    {
        // The failure has to come out of the call that needed the copy, not later through the
        // event loop.
        viewer->SetZoom(-2, false);
        // Reached only if nothing was thrown; without it a silent success would pass the test.
        ADD_FAILURE() << "no exception";
    }
    catch (const TvkException& failure)
    {
        EXPECT_EQ(failure.GetMessage(), wxString::FromUTF8("未能创建线程"));
    }
    // Reached after the expected exception as well as without one, so the failing hook does not
    // stay on for later tests.
    SetDisplayCopyHooks(previous);
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_FALSE(viewer->IsCopyRunning());
    // No half-made copy is left, so the view goes on with its placeholder.
    EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 0);
}

TEST_F(BitmapScrollBoxTest, AWorkerErrorIsShownInAMessageBox)
{
    TvkDisplayCopyHooks hooks;
    // Thrown on the worker's thread; it has to be carried over to the main thread, where the
    // message box is shown.
    hooks.beforeWork = [](TvkMultiLevelProgress&) { throw TvkException("broken"); };
    const TvkDisplayCopyHooks previous = SetDisplayCopyHooks(hooks);
    std::vector<RecordedMessage> shown;
    viewer->SetBitmap(Pattern(64, 48));
    {
        // The dialog hook is active only while this code runs. The wait has to be part of it,
        // because the box appears when the worker's report is handled, not within SetZoom.
        wxTEST_DIALOG(viewer->SetZoom(-2, false); WaitForCopy(), RecordMessageBox(shown));
    }
    SetDisplayCopyHooks(previous);
    // The view still has no copy after the failure, and the events handled since must not start
    // another worker for it, or the box would come up again and again.
    ASSERT_EQ(shown.size(), 1u) << "a failed view is not tried again";
    EXPECT_EQ(shown[0].message, "broken");
    EXPECT_EQ(shown[0].caption, wxTheApp->GetAppDisplayName());
    EXPECT_TRUE(shown[0].style & wxICON_ERROR);
    EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 0);
}

// A message box that, while it is up, lets other work run (as the toolkit's own loop does).
class MessageBoxWhile : public wxModalExpectation
{
public:
    explicit MessageBoxWhile(std::function<void()> meanwhile) : m_Meanwhile(std::move(meanwhile)) {}
    // Called in place of showing the dialog. What it runs therefore happens inside the viewer's
    // own call to the message box, with that call not yet finished; the answer is then OK.
    int Invoke(wxDialog*) const override
    {
        m_Meanwhile();
        return wxID_OK;
    }

protected:
    wxString GetDefaultDescription() const override { return "a message box"; }

private:
    std::function<void()> m_Meanwhile;
};

TEST_F(BitmapScrollBoxTest, ZoomChangesDuringTheErrorBoxLeaveOneWorkerAtATime)
{
    // The first worker fails; the others run freely.
    std::atomic<int> works{0};
    std::vector<bool> runningAtStart;
    TvkDisplayCopyHooks hooks;
    // Called before the viewer counts the new worker as running. A true here means that another
    // worker was not finished yet.
    hooks.started = [&](const TvkDisplayCopyStart&) { runningAtStart.push_back(viewer->IsCopyRunning()); };
    hooks.beforeWork = [&works](TvkMultiLevelProgress&) {
        // The value before the increment is compared, so exactly the first worker throws.
        if (works++ == 0)
            throw TvkException("broken");
    };
    const TvkDisplayCopyHooks previous = SetDisplayCopyHooks(hooks);
    viewer->SetBitmap(Pattern(64, 48));
    {
        // A fit to a resized window zooms twice while the box is up.
        wxTEST_DIALOG(viewer->SetZoom(-2, false); WaitForCopy(), MessageBoxWhile([this] {
                          // Each of these wants another copy while the failed report is still
                          // being handled. The first may start a worker; the second has to abort
                          // that one and wait for it.
                          viewer->SetZoom(-4, false);
                          viewer->SetZoom(-3, false);
                      }));
    }
    WaitForCopy();
    SetDisplayCopyHooks(previous);
    // One start for each zoom asked for: the failed -2, then -4 and -3.
    ASSERT_EQ(runningAtStart.size(), 3u);
    for (std::size_t i = 0; i < runningAtStart.size(); ++i)
        EXPECT_FALSE(runningAtStart[i]) << "start " << i << " while another worker ran";
    EXPECT_EQ(viewer->GetCopyZoom(), -3);
    // 64 / 3 = 21.3, cut to 21; the copy for zoom -4 would be 16 wide.
    EXPECT_EQ(viewer->GetDisplayCopy().GetWidth(), 21);
}

TEST_F(BitmapScrollBoxTest, ArrowKeysMoveTheSelectedPointInBitmapDirections)
{
    viewer->SetBitmap(Pattern(60, 40));
    observer.points = {{10, 5, 0, *wxRED}, {0, 0, 0, *wxGREEN}};
    observer.selected = {0};
    // Turned once clockwise, the bitmap's top lies at the right of the screen, so the arrow keys
    // must be turned back before they move the point.
    viewer->SetRotation(1, false);
    Key(WXK_RIGHT);
    EXPECT_EQ(observer.points[0].x, 10);
    EXPECT_EQ(observer.points[0].y, 4) << "right on the screen is up in the bitmap";
    // The point now lies on the top row, where a further step would give y = -1.
    observer.points[0].y = 0;
    Key(WXK_RIGHT);
    EXPECT_EQ(observer.points[0].y, 0) << "the top row stays";
    observer.selected = {0, 1};
    // Down on this screen is right in the bitmap, so x is the coordinate that would change if one
    // of two selected points were moved.
    Key(WXK_DOWN);
    EXPECT_EQ(observer.points[0].x, 10) << "no single selection";
}

TEST_F(BitmapScrollBoxTest, AnEqualRectangleDoesNotNotify)
{
    viewer->SetBitmap(Pattern(60, 40));
    viewer->SetRectangleMode(1);
    viewer->SetRectangle(wxRect(5, 5, 20, 10), true);
    // The same rectangle again: it asks for a notification but changes nothing.
    viewer->SetRectangle(wxRect(5, 5, 20, 10), true);
    // A different rectangle, but without asking for a notification, so the count stays at one.
    viewer->SetRectangle(wxRect(5, 6, 20, 10));
    EXPECT_EQ(observer.Count("rectangle changed"), 1);
}

TEST_F(BitmapScrollBoxTest, ReadOutOfSixteenBitGreyAndFloatRgba)
{
    TvkMemBitmap grey;
    grey.SetSizeAndFormat(20, 20, 1, vkpf16BitInt, false);
    grey.BeginWrite();
    // Lines are addressed as bytes, so the pointer is cast before it is indexed by samples; pixel
    // (4, 3) is the fifth sample of the fourth line.
    reinterpret_cast<std::uint16_t*>(grey.GetLine(3))[4] = 40000;
    grey.EndWrite();
    viewer->SetBitmap(grey);
    Mouse(wxEVT_ENTER_WINDOW, ClientOf({4, 3}));
    EXPECT_EQ(observer.lastIndicator, 1);
    // Integer samples are shown as stored, not scaled to 0 to 1 or to 255, and the one grey
    // channel stands for all three colours.
    EXPECT_EQ(observer.lastText, "(4,3)  r=40000  g=40000  b=40000");

    TvkMemBitmap rgba;
    rgba.SetSizeAndFormat(20, 20, 4, vkpf32BitFloat, false);
    rgba.BeginWrite();
    // Four floats per pixel, so pixel 5 starts 20 floats into the line.
    float* p = reinterpret_cast<float*>(rgba.GetLine(2)) + 4 * 5;
    p[0] = 1234.567f;
    p[1] = 0.123456f;
    p[2] = 2.0f;
    p[3] = 0.5f;
    rgba.EndWrite();
    viewer->SetBitmap(rgba);
    Mouse(wxEVT_MOTION, ClientOf({5, 2}));
    EXPECT_EQ(observer.lastIndicator, 0);
    // Floats are cut to a short form: 1234.567 shows as the whole number 1235, not in powers of
    // ten, 0.123456 keeps three digits, and 2.0 loses its zeros.
    EXPECT_EQ(observer.lastText, "(5,2)  r=1235  g=0.123  b=2  a=0.5");
    Mouse(wxEVT_LEAVE_WINDOW, ClientOf({5, 2}));
    // -1 goes with a pointer that has left, when there is no pixel to read.
    EXPECT_EQ(observer.lastIndicator, -1);
    // Entering and leaving, one each; the motion in between must not report a change.
    EXPECT_EQ(observer.Count("inside changed"), 2);
}

TEST_F(BitmapScrollBoxTest, AnEmptyViewerReadsNoSamplesAndMovesNoPoint)
{
    // The viewer knows a size but has no samples, so the read-out gives the position alone and
    // must not touch any line.
    viewer->ClearBitmap({30, 20});
    Mouse(wxEVT_MOTION, ClientOf({4, 3}));
    EXPECT_EQ(observer.lastText, "(4,3)");
    // Now there is no pixel at all, hence no position to which a dragged point could be clamped.
    viewer->ClearBitmap({0, 0});
    observer.points = {{0, 0, 0, *wxRED}};
    // The owner offers point 0 as the clicked one, so the drag below is not left out merely for
    // want of a point.
    observer.clickAnswer = 0;
    Mouse(wxEVT_MOTION, wxPoint(12, 12));
    Mouse(wxEVT_LEFT_DOWN, wxPoint(12, 12));
    Mouse(wxEVT_MOTION, wxPoint(60, 60), 0, true);
    EXPECT_EQ(observer.Count("move 0 to 0,0"), 0);
    // A motion with the button up ends whatever the press began, before the fixture goes.
    Mouse(wxEVT_MOTION, wxPoint(60, 60));
}

TEST_F(BitmapScrollBoxTest, HitsAtSixButNotSevenAndTheHigherIndexWins)
{
    viewer->SetBitmap(Pattern(200, 150));
    // Switches off the slowed-down drag, which moves the system pointer, so positions follow the
    // synthetic events alone.
    viewer->SetPrecisionEnabled(false);
    // Each point is x, y, shape and colour. The first two share a pixel, so the hit test has to
    // choose between them.
    observer.points = {{50, 50, 4, *wxRED}, {50, 50, 4, *wxGREEN}, {100, 100, 4, *wxBLUE}};
    const wxPoint at = viewer->GetGeometry().PixelToCanvas({100, 100});
    // The distance counts per axis: (6, 6) is a hit although it is 8.5 pixels away in a straight
    // line, while (7, 0) is not.
    EXPECT_EQ(viewer->HitTestPoints(at + wxPoint(6, 6)), 2);
    EXPECT_EQ(viewer->HitTestPoints(at + wxPoint(7, 0)), -1) << "shape 4 has no label";
    EXPECT_EQ(viewer->HitTestPoints(viewer->GetGeometry().PixelToCanvas({50, 50})), 1);
}

TEST_F(BitmapScrollBoxTest, SevenPixelsAwayOnlyTheLabelHits)
{
    viewer->SetBitmap(Pattern(200, 150));
    viewer->SetPrecisionEnabled(false);
    observer.points = {{50, 40, 0, *wxRED}, {100, 100, 4, *wxBLUE}};
    // The label's size is measured at the first paint.
    viewer->Refresh();
    // Update() asks for the repaint at once; the pump below still waits, in case the toolkit
    // delivers it later.
    viewer->Update();
    PumpUntil([this] { return viewer->GetLabelSize().x > 0; }, "the first paint");
    const wxSize label = viewer->GetLabelSize();
    // The label starts 4 pixels from the point, so it must be more than 3 wide and high for the
    // offset (7, 7) to lie on it.
    ASSERT_GT(label.x, 3);
    ASSERT_GT(label.y, 3);
    // Near the canvas's upper left the label lies below and right of the symbol, from p + 4.
    const wxPoint at = viewer->GetGeometry().PixelToCanvas({50, 40});
    struct Case
    {
        // Measured from the point on the canvas. The label covers 4 to 4 + size - 1 on both axes:
        // the last pixel hits and the next one to the right misses. The other three diagonals at 7
        // hold neither label nor symbol, while (6, -6) is still on the symbol.
        wxPoint offset;
        int hit;
    } cases[] = {{{7, 7}, 0}, {{7, 4}, 0}, {{4 + label.x - 1, 4 + label.y - 1}, 0}, {{4 + label.x, 7}, -1},
                 {{-7, -7}, -1}, {{7, -7}, -1}, {{-7, 7}, -1}, {{6, -6}, 0}};
    for (const Case& test : cases)
    {
        EXPECT_EQ(viewer->HitTestPoints(at + test.offset), test.hit) << test.offset.x << "," << test.offset.y;
    }
    const wxPoint noLabel = viewer->GetGeometry().PixelToCanvas({100, 100});
    EXPECT_EQ(viewer->HitTestPoints(noLabel + wxPoint(7, 7)), -1) << "shape 4 has no label";
    EXPECT_EQ(viewer->HitTestPoints(noLabel + wxPoint(6, 6)), 1);
}

TEST_F(BitmapScrollBoxTest, DragThresholdAtSevenThenClampedToTheBorder)
{
    viewer->SetBitmap(Pattern(200, 150));
    viewer->SetPrecisionEnabled(false);
    observer.points = {{50, 50, 0, *wxRED}};
    const wxPoint at = ClientOf({50, 50});
    // The pointer passes over the point before the press, as with a real mouse.
    Mouse(wxEVT_MOTION, at);
    Mouse(wxEVT_LEFT_DOWN, at);
    EXPECT_EQ(observer.Count("clicked 0"), 1);
    Mouse(wxEVT_MOTION, at + wxPoint(7, 0), 0, true);
    // Seven canvas pixels from the press the point still stays, so an unsteady click does not move
    // it.
    EXPECT_EQ(observer.points[0].x, 50);
    Mouse(wxEVT_MOTION, at + wxPoint(8, 0), 0, true);
    // The eighth pixel starts the move, and the point makes up the whole distance, 50 + 8, not
    // just the one pixel beyond the threshold.
    EXPECT_EQ(observer.points[0].x, 58) << "follows in the same event";
    Mouse(wxEVT_MOTION, at + wxPoint(-200, 0), 0, true);
    // 50 - 200 is left of the bitmap, so the point stops at column 0; the motion after this one,
    // to (450, 350), stops at the last pixel, (199, 149).
    EXPECT_EQ(observer.points[0].x, 0);
    Mouse(wxEVT_MOTION, at + wxPoint(400, 300), 0, true);
    EXPECT_EQ(observer.points[0].x, 199);
    EXPECT_EQ(observer.points[0].y, 149);
    // Back at the press position but with the button up: this ends the drag, and the owner hears
    // of it once, not after every motion.
    Mouse(wxEVT_MOTION, at + wxPoint(0, 0), 0, false);
    EXPECT_EQ(observer.Count("dragged 0"), 1);
    EXPECT_FALSE(viewer->IsDraggingPoint());
}

namespace
{
wxPoint Floor(const wxRealPoint& p)
{
    // Rounds towards minus infinity. A plain cast would round towards zero and be one off for
    // negative positions.
    return {static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y))};
}

// Drags point 0 at (201, 150) of a view at zoom -4, where the left button slows the pointer
// down; the system pointer goes back where the test found it, so that no later window opens
// under it.
class PrecisionDragTest : public BitmapScrollBoxTest
{
protected:
    void SetUp() override
    {
        // A skip inside this call returns from the base function only, hence the check that
        // follows.
        BitmapScrollBoxTest::SetUp();
        if (IsSkipped())
            return;
        if (!TvkBitmapScrollBox::CanWarpPointer())
            GTEST_SKIP() << "the system pointer can be read and moved only under X11";
        // Kept only after the skips above, so the default position tells TearDown that there is
        // nothing to put back.
        m_Home = wxGetMousePosition();
        viewer->SetBitmap(Pattern(800, 600));
        viewer->SetZoom(-4, false);
        WaitForCopy();
        // Column 201 is not a multiple of 4, so the point does not start at the edge of a canvas
        // pixel.
        observer.points = {{201, 150, 0, *wxRED}};
    }
    void TearDown() override
    {
        if (m_Home != wxDefaultPosition)
        {
            // WarpPointer counts from the client corner. This has to come before the base
            // TearDown, which destroys the viewer.
            const wxPoint origin = viewer->ClientToScreen(wxPoint(0, 0));
            viewer->WarpPointer(m_Home.x - origin.x, m_Home.y - origin.y);
        }
        BitmapScrollBoxTest::TearDown();
    }

    // The pointer is put on the point's centre, a quarter canvas pixel off a pixel centre, and
    // pressed there, so that the drag starts where the point is. Returns that canvas position.
    wxRealPoint PressOnThePoint(int modifiers)
    {
        // On the canvas 201.5 / 4 + 10 = 60.375 and 150.5 / 4 + 10 = 47.625, fractions which the
        // system pointer cannot hold.
        const wxRealPoint centre = viewer->GetGeometry().BitmapToVirtual({201.5, 150.5});
        viewer->MoveMouseTo(viewer->VirtualToScreen(centre), false);
        // The events carry the pointer's real position, read back in whole pixels, since the
        // viewer compares the two while it slows the pointer down.
        Mouse(wxEVT_MOTION, Pointer(), modifiers);
        Mouse(wxEVT_LEFT_DOWN, Pointer(), modifiers);
        return centre;
    }
    // The real pointer in client coordinates; it changes whenever the viewer puts the pointer
    // back.
    wxPoint Pointer() const { return viewer->ScreenToClient(wxGetMousePosition()); }

private:
    wxPoint m_Home = wxDefaultPosition;
};
}

TEST_F(PrecisionDragTest, AtZoomMinusFourTheDragMovesABitmapPixelPerScreenPixel)
{
    const wxRealPoint centre = PressOnThePoint(0);
    ASSERT_TRUE(viewer->IsDraggingPoint());
    // Each step moves the pointer by screen pixels from where the viewer last put it. The
    // precise position moves a quarter of that (a thirty-second with Ctrl), one bitmap pixel
    // per screen pixel (an eighth with Ctrl); the point follows once that passes 7 / 4 canvas
    // pixels, and the system pointer is put back onto the precise position.
    struct Step
    {
        // Screen pixels to the right of the pointer's present place, negative to the left; the
        // steps add up.
        int screen;
        // May change from step to step within one drag, and must slow down only the part still to
        // come.
        bool control;
        // The point's column after the step. 7 / 4 = 1.75 is not past the threshold; one more
        // makes 2 canvas pixels, or 8 columns, hence 209. With Ctrl 8 / 32 is one column, and the
        // later 7 / 32 is 0.875 of one: 217.5 + 0.875 = 218.375, hence 218.
        int x;
    } steps[] = {{7, false, 201}, {1, false, 209}, {5, false, 214}, {8, true, 215},
                 {16, true, 217}, {7, true, 218}, {-3, false, 215}};
    // The precise way so far in canvas pixels. It keeps the fractions that the pointer loses, so
    // slow steps add up without drifting.
    double moved = 0;
    for (const Step& step : steps)
    {
        Mouse(wxEVT_MOTION, Pointer() + wxPoint(step.screen, 0), step.control ? wxMOD_CONTROL : 0, true);
        moved += step.screen / (step.control ? 32.0 : 4.0);
        EXPECT_EQ(observer.points[0].x, step.x) << "after " << moved << " canvas pixels";
        EXPECT_EQ(observer.points[0].y, 150);
        // The expected pointer is the precise position rounded down to a screen pixel; the row
        // stays that of the press.
        const wxPoint precise = Floor(viewer->VirtualToScreen({centre.x + moved, centre.y}));
        EXPECT_EQ(wxGetMousePosition().x, precise.x) << "the pointer after " << moved << " canvas pixels";
        EXPECT_EQ(wxGetMousePosition().y, precise.y);
    }
    // The button is up in this event, which ends the drag before the fixture puts the pointer
    // back.
    Mouse(wxEVT_MOTION, Pointer());
    EXPECT_FALSE(viewer->IsDraggingPoint());
}

TEST_F(PrecisionDragTest, WithCtrlThePointFollowsAfterSevenScreenPixels)
{
    PressOnThePoint(wxMOD_CONTROL);
    // 7 / 32 canvas pixels is the threshold: seven screen pixels leave the point, the eighth
    // moves it by one bitmap pixel.
    Mouse(wxEVT_MOTION, Pointer() + wxPoint(0, 7), wxMOD_CONTROL, true);
    // 7 / 32 of a canvas pixel is 0.875 of a bitmap pixel, which only equals the threshold and
    // does not pass it.
    EXPECT_EQ(observer.points[0].y, 150);
    Mouse(wxEVT_MOTION, Pointer() + wxPoint(0, 1), wxMOD_CONTROL, true);
    // Eight pixels make 8 / 32 x 4 = 1 bitmap pixel: from the centre 150.5 to 151.5, which is row
    // 151.
    EXPECT_EQ(observer.points[0].y, 151);
    EXPECT_EQ(observer.points[0].x, 201);
    Mouse(wxEVT_MOTION, Pointer());
}

TEST_F(BitmapScrollBoxTest, MagnifierFollowsThePointerAndHidesDuringPansAndEdits)
{
    viewer->SetBitmap(Pattern(300, 200));
    viewer->SetPrecisionEnabled(false);
    // Entering is enough to show the magnifier; no motion has to follow.
    Mouse(wxEVT_ENTER_WINDOW, ClientOf({20, 30}));
    EXPECT_TRUE(viewer->IsLoupeVisible());
    EXPECT_EQ(viewer->GetLoupe().target, wxPoint(20, 30));
    Mouse(wxEVT_RIGHT_DOWN, ClientOf({20, 30}));
    EXPECT_FALSE(viewer->IsLoupeVisible()) << "hidden during a pan";
    // Mouse() never sets the right button's state, so this motion tells the viewer that the button
    // is up, and the pan ends here.
    Mouse(wxEVT_MOTION, ClientOf({25, 30}));
    EXPECT_TRUE(viewer->IsLoupeVisible()) << "the pan ended with the button";
    observer.points = {{40, 40, 0, *wxRED}, {60, 60, 0, *wxBLUE}};
    observer.selected = {1};
    // With the pointer gone the magnifier needs another target; the one selected point, index 1 at
    // (60, 60), provides it.
    Mouse(wxEVT_LEAVE_WINDOW, wxPoint(-5, -5));
    EXPECT_TRUE(viewer->IsLoupeVisible()) << "the single selected point outside";
    EXPECT_EQ(viewer->GetLoupe().target, wxPoint(60, 60));
    observer.selected = {0, 1};
    // Changing the observer's selection does not reach the viewer by itself, so the update is
    // asked for. With two points selected there is no single target left.
    viewer->UpdateLoupe();
    EXPECT_FALSE(viewer->IsLoupeVisible());
}

TEST_F(BitmapScrollBoxTest, MagnifierFollowsADraggedPoint)
{
    viewer->SetBitmap(Pattern(300, 200));
    viewer->SetPrecisionEnabled(false);
    observer.points = {{40, 40, 0, *wxRED}};
    const wxPoint at = ClientOf({40, 40});
    Mouse(wxEVT_ENTER_WINDOW, at);
    Mouse(wxEVT_LEFT_DOWN, at);
    Mouse(wxEVT_MOTION, at + wxPoint(20, 10), 0, true);
    EXPECT_TRUE(viewer->IsLoupeVisible());
    // At zoom 1 the drag by (20, 10) moves the point from (40, 40) to (60, 50), and the magnifier
    // has to show the new place.
    EXPECT_EQ(viewer->GetLoupe().target, wxPoint(60, 50));
    Mouse(wxEVT_MOTION, at);
}

TEST_F(BitmapScrollBoxTest, CircleEditsThroughTheMouse)
{
    viewer->SetBitmap(Pattern(300, 200));
    viewer->SetRectangleMode(2);
    viewer->SetRectangle(wxRect(100, 50, 60, 60));
    // The left edge of the circle, in the middle of its height.
    const wxPoint left = viewer->GetGeometry().PixelToCanvas({100, 80}) - viewer->GetViewStartPixels();
    Mouse(wxEVT_MOTION, left);
    Mouse(wxEVT_LEFT_DOWN, left);
    Mouse(wxEVT_MOTION, left + wxPoint(10, 0), 0, true);
    // The right edge stays at 160, so moving the left one by 10 leaves a size of 50, and the top
    // goes down by 5 to keep the height centred.
    EXPECT_EQ(viewer->GetRectangle(), wxRect(110, 55, 50, 50));
    EXPECT_FALSE(viewer->IsLoupeVisible()) << "hidden during a rectangle edit";
    // The button is up, so the edit is finished; "dragged" is reported once for the whole edit.
    Mouse(wxEVT_MOTION, left + wxPoint(10, 0));
    EXPECT_EQ(observer.Count("rectangle dragged"), 1);
    // How often "changed" comes during the edit is left open; at least one is needed.
    EXPECT_GE(observer.Count("rectangle changed"), 1);
}

TEST_F(BitmapScrollBoxTest, WheelNotchesAndMiddleButton)
{
    viewer->SetBitmap(Pattern(300, 200));
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetEventObject(viewer);
    wheel.SetPosition(ClientOf({5, 5}));
    // 120 units make one notch, so the rotation of 60 is half a notch, and the viewer has to keep
    // it until the next event completes it.
    wheel.m_wheelDelta = 120;
    wheel.m_wheelRotation = 60;
    viewer->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_EQ(observer.Count("wheel 0 -1"), 0) << "half a notch";
    viewer->GetEventHandler()->ProcessEvent(wheel);
    // The two halves together give one step. Turning the wheel forwards, a positive rotation, is
    // reported as a negative number of notches.
    EXPECT_EQ(observer.Count("wheel 0 -1"), 1);
    wheel.m_wheelRotation = -240;
    viewer->GetEventHandler()->ProcessEvent(wheel);
    // -240 units are two whole notches, reported in one call with 2 and not in two calls.
    EXPECT_EQ(observer.Count("wheel 0 2"), 1);
    Mouse(wxEVT_MIDDLE_DOWN, ClientOf({5, 5}));
    viewer->SetFitToWindow(true);
    // The middle button comes through the same observer call with a delta of 0: kind 1 for the
    // press before, kind 2 for this double click in fit mode.
    Mouse(wxEVT_MIDDLE_DCLICK, ClientOf({5, 5}));
    EXPECT_EQ(observer.Count("wheel 1 0"), 1);
    EXPECT_EQ(observer.Count("wheel 2 0"), 1);
}

TEST_F(BitmapScrollBoxTest, BlinkTicksFromTheTimerChangeThePhaseEverySixth)
{
    viewer->SetBitmap(Pattern(60, 40));
    observer.points = {{10, 10, 0, *wxRED}};
    viewer->SelectSinglePoint(0);
    // Taken after the selection, which may set the phase itself; the ticks below are compared with
    // it, not with a fixed value.
    const bool start = viewer->GetBlinkPhase();
    std::vector<bool> phases;
    for (int i = 0; i < 12; ++i)
    {
        // No events are pumped between the ticks, so the viewer's real timer cannot slip in one of
        // its own.
        Tick();
        phases.push_back(viewer->GetBlinkPhase());
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(phases[i], start) << i;
    // The sixth tick, at index 5, changes the phase and the twelfth, at index 11, changes it back.
    EXPECT_NE(phases[5], start);
    EXPECT_EQ(phases[11], start);
}

TEST_F(BitmapScrollBoxTest, AutoScrollMovesADraggedPointByHalfTheOutsideDistance)
{
    viewer->SetBitmap(Pattern(2000, 1500));
    viewer->SetPrecisionEnabled(false);
    observer.points = {{100, 100, 0, *wxRED}};
    const wxPoint at = ClientOf({100, 100});
    Mouse(wxEVT_MOTION, at);
    Mouse(wxEVT_LEFT_DOWN, at);
    const wxSize client = viewer->GetClientSize();
    // 40 pixels beyond the right edge: 20 pixels of scrolling per tick.
    Mouse(wxEVT_MOTION, wxPoint(client.x + 40, at.y), 0, true);
    // Read after the motion, so only what the tick itself scrolls is measured: half of 40.
    const wxPoint before = viewer->GetViewStartPixels();
    Tick();
    EXPECT_EQ(viewer->GetViewStartPixels().x - before.x, 20);
    // Ends the drag, so that no later tick goes on scrolling.
    Mouse(wxEVT_MOTION, at, 0, false);
}

TEST_F(BitmapScrollBoxTest, ReducedTurnedViewMatchesImageMagick)
{
    if (!HaveScreenshotTools() || oracle::FindOnPath("convert").empty())
        GTEST_SKIP() << "ImageMagick is missing";
    WorkerGate gate;
    gate.Open();
    // The gentle ramp keeps the comparison fair: small differences in rounding stay within one
    // level, while a block taken from the wrong place does not.
    TvkMemBitmap source = Ramp(64, 48);
    viewer->SetBitmap(source);
    viewer->SetZoomAndRotation(-4, 1, false);
    WaitForCopy();
    const wxImage shot = LoadScreenshot(Screenshot(viewer, "zoom-4-rotation1"));

    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "viewer_reduced";
    std::filesystem::create_directories(folder);
    wxImage sourceImage;
    source.ToWxImage(&sourceImage);
    ASSERT_TRUE(sourceImage.SaveFile((folder / "src.png").string(), wxBITMAP_TYPE_PNG));
    // ImageMagick's -scale averages whole 4 x 4 blocks and -rotate 90 turns clockwise, the same
    // two steps in the same order: 64 x 48 becomes 16 x 12 and then 12 x 16.
    const oracle::Outcome made = oracle::Execute({oracle::FindOnPath("convert"), (folder / "src.png").string(), "-scale",
                                                  "25%", "-rotate", "90", (folder / "expected.png").string()});
    ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
    const wxImage expected = LoadScreenshot((folder / "expected.png").string());
    ASSERT_EQ(expected.GetWidth(), 12);
    ASSERT_EQ(expected.GetHeight(), 16);
    const wxPoint origin = viewer->ClientToScreen(wxPoint(0, 0)) - viewer->GetScreenPosition();
    // Every block, the edge ones too: a block averaged one source pixel on would differ by 2
    // levels on this ramp, and one reaching past the image would come out darker.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 12; ++x)
        {
            // The view starts 10 pixels into the client area and shows one canvas pixel per
            // reduced pixel, so both pictures can be compared place by place.
            const wxColour want = PixelAt(expected, x, y);
            const wxColour got = PixelAt(shot, origin.x + 10 + x, origin.y + 10 + y);
            EXPECT_NEAR(got.Red(), want.Red(), 1) << x << "," << y;
            EXPECT_NEAR(got.Green(), want.Green(), 1) << x << "," << y;
            // Blue is 128 all over the source, so its averages have no rounding to allow for.
            EXPECT_EQ(got.Blue(), 128) << x << "," << y;
        }
    // Column 12 is the first one past the turned image and already belongs to the margin.
    EXPECT_EQ(PixelAt(shot, origin.x + 10 + 12, origin.y + 10), *wxBLACK) << "the canvas ends with the image";
}

TEST_F(BitmapScrollBoxTest, MagnifierShowsTheTurnedBlockEnlargedInItsFrame)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    WorkerGate gate;
    gate.Open();
    viewer->SetBitmap(Pattern(100, 80));
    // Two turns at zoom 1 still need a turned copy, hence the wait before the pointer enters.
    viewer->SetZoomAndRotation(1, 2, false);
    WaitForCopy();
    const wxPoint target(70, 50);
    Mouse(wxEVT_ENTER_WINDOW, ClientOf(target));
    ASSERT_TRUE(viewer->IsLoupeVisible());
    const wxRect box = viewer->GetLoupe().box;
    const wxImage shot = LoadScreenshot(Screenshot(viewer, "magnifier-rotation2"));
    // The magnifier's box is placed on the canvas; the scroll position is taken off and the client
    // corner added to find it in the screenshot.
    const wxPoint at = viewer->ClientToScreen(wxPoint(0, 0)) - viewer->GetScreenPosition() + box.GetPosition() -
                       viewer->GetViewStartPixels();
    // The target's block lies at the box centre, 9 x 9 from (70, 45); the view is turned
    // half round, so the next block to the right shows the pixel to the left.
    struct Case
    {
        // A place inside the box. (72, 47) and (77, 52) are in the same 9 x 9 block of the target;
        // 82 is past its last column, 78, and 57 past its last row, 53.
        wxPoint inBox;
        wxPoint pixel;
    } cases[] = {{{72, 47}, target}, {{77, 52}, target}, {{82, 47}, target - wxPoint(1, 0)},
                 {{72, 57}, target - wxPoint(0, 1)}, {{62, 40}, target + wxPoint(1, 1)}};
    // wxColour takes bytes, so 70 x 7 = 490 is cut to 234 just as Pattern stored it.
    for (const Case& test : cases)
        EXPECT_EQ(PixelAt(shot, at.x + test.inBox.x, at.y + test.inBox.y),
                  wxColour(test.pixel.x * 7, test.pixel.y * 5, (test.pixel.x + test.pixel.y) * 3))
            << test.inBox.x << "," << test.inBox.y;
    // The frame's grey on the box's first column; the next check looks at its last one.
    EXPECT_EQ(PixelAt(shot, at.x, at.y + 20), wxColour(60, 60, 60));
    EXPECT_EQ(PixelAt(shot, at.x + box.width - 1, at.y + 20), wxColour(60, 60, 60));
}

TEST_F(BitmapScrollBoxTest, MagnifierAutoContrastZeroLeavesThePixels)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    viewer->SetBitmap(Pattern(100, 80));
    // An automatic contrast of 0 must leave the enlarged colours as they are in the bitmap.
    viewer->SetLoupeAutoContrast(0);
    const wxPoint target(20, 20);
    Mouse(wxEVT_ENTER_WINDOW, ClientOf(target));
    const wxRect box = viewer->GetLoupe().box;
    const wxImage shot = LoadScreenshot(Screenshot(viewer, "magnifier-plain"));
    const wxPoint at = viewer->ClientToScreen(wxPoint(0, 0)) - viewer->GetScreenPosition() + box.GetPosition() -
                       viewer->GetViewStartPixels();
    // The middle block shows pixel (20, 20) as it is stored: 140, 100, 120.
    EXPECT_EQ(PixelAt(shot, at.x + 72, at.y + 47), wxColour(20 * 7, 20 * 5, 40 * 3));
    // This view is not turned, so the block to the right is the next column, 21.
    EXPECT_EQ(PixelAt(shot, at.x + 82, at.y + 47), wxColour(21 * 7, 20 * 5, 41 * 3));
}

TEST_F(BitmapScrollBoxTest, MagnifierNearTheRightEdgeOpensToTheLeft)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    // Measured before the bitmap is set, because the bitmap's size is worked out from it.
    const wxRect visible = viewer->GetVisibleRect();
    // The canvas is 10 narrower than the view: no scroll bar, and the target 40 from its right.
    const int width = visible.width - 30;
    viewer->SetBitmap(Pattern(width, 200));
    const wxPoint target(width - 20, 60);
    Mouse(wxEVT_ENTER_WINDOW, ClientOf(target));
    ASSERT_TRUE(viewer->IsLoupeVisible());
    const wxPoint p = viewer->GetGeometry().PixelToCanvas(target);
    const wxRect box = viewer->GetLoupe().box;
    // The box ends 8 pixels before the target. On the right it would start 8 pixels after it, with
    // only 40 pixels of the view left.
    EXPECT_EQ(box.x, p.x - box.width - 8) << "no room on the right";
    // Downwards there is room, so that side keeps the normal distance of 8: the two directions are
    // decided separately.
    EXPECT_EQ(box.y, p.y + 8);
    const wxImage shot = LoadScreenshot(Screenshot(viewer, "magnifier-right-edge"));
    const wxPoint origin = viewer->ClientToScreen(wxPoint(0, 0)) - viewer->GetScreenPosition();
    const wxPoint at = origin + box.GetPosition() - viewer->GetViewStartPixels();
    // The same colours as Pattern writes, wrapped to a byte by hand.
    const auto colourOf = [](const wxPoint& pixel) {
        return wxColour(pixel.x * 7 % 256, pixel.y * 5 % 256, (pixel.x + pixel.y) * 3 % 256);
    };
    EXPECT_EQ(PixelAt(shot, at.x + 72, at.y + 47), colourOf(target)) << "the target in the middle";
    EXPECT_EQ(PixelAt(shot, at.x + 82, at.y + 47), colourOf(target + wxPoint(1, 0)));
    EXPECT_EQ(PixelAt(shot, at.x, at.y + 20), wxColour(60, 60, 60)) << "the frame's left side";
    EXPECT_EQ(PixelAt(shot, at.x + box.width - 1, at.y + 20), wxColour(60, 60, 60)) << "the frame's right side";
    // Right of the target, past the shadow, the picture itself.
    const wxPoint beside = target + wxPoint(15, 20);
    const wxPoint shown = origin + viewer->GetGeometry().PixelToCanvas(beside) - viewer->GetViewStartPixels();
    EXPECT_EQ(PixelAt(shot, shown.x, shown.y), colourOf(beside));
}

TEST_F(BitmapScrollBoxTest, MagnifierShowsTheCheckerboardBehindAlpha)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    TvkMemBitmap clear;
    clear.SetSizeAndFormat(100, 80, 4, vkpf8BitInt, false);
    clear.BeginWrite();
    // All four channels are 0, so each pixel is fully transparent black. What shows can only be
    // the board behind it, and black would mean that alpha was ignored.
    for (int y = 0; y < 80; ++y)
        std::fill_n(clear.GetLine(y), 100 * 4, std::uint8_t{0});
    clear.EndWrite();
    viewer->SetBitmap(clear);
    Mouse(wxEVT_ENTER_WINDOW, ClientOf({20, 20}));
    ASSERT_TRUE(viewer->IsLoupeVisible());
    const wxRect box = viewer->GetLoupe().box;
    const wxImage shot = LoadScreenshot(Screenshot(viewer, "magnifier-alpha"));
    const wxPoint at = viewer->ClientToScreen(wxPoint(0, 0)) - viewer->GetScreenPosition() + box.GetPosition() -
                       viewer->GetViewStartPixels();
    int grey = 0, white = 0;
    // An area of 58 x 38 pixels within the box, clear of its frame and short of the target's block
    // in the middle.
    for (int y = 2; y < 40; ++y)
        for (int x = 2; x < 60; ++x)
        {
            const wxColour c = PixelAt(shot, at.x + x, at.y + y);
            // Each comparison adds 0 or 1. Both colours must cover more than 200 of the 2204
            // pixels, so one flat colour does not pass.
            grey += c == wxColour(180, 180, 180);
            white += c == *wxWHITE;
        }
    EXPECT_GT(grey, 200);
    EXPECT_GT(white, 200);
}

TEST_F(BitmapScrollBoxTest, PansKeepTheGrabbedPointUnderThePointer)
{
    viewer->SetBitmap(Pattern(3000, 2000));
    viewer->CentreOn({1500, 1000}, false);
    PumpPending();
    // Mouse() cannot set the right button's state, and the viewer ends a pan when it sees the
    // button up, so the pans use events of their own.
    const auto right = [this](wxEventType type, const wxPoint& client, bool down, bool alt) {
        wxMouseEvent event(type);
        event.SetEventObject(viewer);
        event.SetPosition(client);
        event.m_rightDown = down;
        event.m_altDown = alt;
        viewer->GetEventHandler()->ProcessEvent(event);
    };
    const wxPoint press(200, 150);
    right(wxEVT_MOTION, press, false, false);
    // The canvas point under the pointer at the press: the client position plus the scroll
    // position.
    const wxPoint grabbed = press + viewer->GetViewStartPixels();
    right(wxEVT_RIGHT_DOWN, press, true, false);
    // The moves are measured from the press, not from one another; the last one, (0, 0), must
    // bring back the first view, so errors that add up would show.
    for (const wxPoint move : {wxPoint(-30, -20), wxPoint(45, 12), wxPoint(0, 0)})
    {
        right(wxEVT_MOTION, press + move, true, false);
        // What a pan has to keep: pointer plus scroll position stays the grabbed point, exactly
        // and after every motion.
        EXPECT_EQ(press + move + viewer->GetViewStartPixels(), grabbed) << move.x << "," << move.y;
    }
    // The button is up, which ends the first pan; the view is back at its start for the second.
    right(wxEVT_MOTION, press, false, false);

    // With Alt, crossing the whole window crosses the whole scroll range.
    const wxPoint start = viewer->GetViewStartPixels();
    const wxRect visible = viewer->GetVisibleRect();
    const wxSize canvas = viewer->GetCanvasSize();
    right(wxEVT_RIGHT_DOWN, press, true, true);
    right(wxEVT_MOTION, press + wxPoint(-40, 0), true, true);
    // Canvas pixels scrolled for each pixel of the pointer. For a view 400 wide the canvas of 3020
    // would give 2620 / 400 = 6.55, so 40 pixels would scroll 262.
    const double gain = double(canvas.x - visible.width) / visible.width;
    // Pulling to the left scrolls to the right, hence the plus for a move of -40; the scroll
    // position is a whole number, so it may be off by one.
    EXPECT_NEAR(viewer->GetViewStartPixels().x, start.x + gain * 40, 1.0);
    // The pointer moved sideways only, and the vertical position must not follow the larger gain.
    EXPECT_EQ(viewer->GetViewStartPixels().y, start.y);
    right(wxEVT_MOTION, press, false, true);
}

TEST_F(BitmapScrollBoxTest, AResizeSettlesWithinABoundedPump)
{
    // One scroll bar: the viewer nudges its size, and GTK reports the nudged sizes later.
    viewer->SetBitmap(Pattern(1000, 100));
    PumpPending();
    // What the size fixes found; it outlives the test body, as a late fix can still arrive while
    // the frame goes.
    struct Fixes
    {
        std::map<std::pair<int, int>, int> atSize; // fixes handled per viewer size
        // No window has this size, so the wait below cannot pass before the handler has run once.
        wxSize last{-1, -1};
        // -1 is a count that paints never has.
        int paintsAtLast = -1;
    };
    const auto fixes = std::make_shared<Fixes>();
    viewer->Bind(vkEVT_SCROLLBOX_SIZE_FIX, [fixes, this](wxCommandEvent& event) {
        const wxSize size = viewer->GetSize();
        // A size not seen before starts at 0 in the map, so the first event for it makes 1.
        ++fixes->atSize[{size.x, size.y}];
        fixes->last = size;
        // Notes how many paints there were at that moment; a different count later means that a
        // frame was drawn since.
        fixes->paintsAtLast = paints;
        event.Skip();
    });
    // A larger, a smaller and then the starting size, so the scroll bar's effect is met in both
    // directions.
    for (const wxSize size : {wxSize(500, 400), wxSize(360, 300), wxSize(420, 340)})
    {
        frame->SetSize(size);
        // Settled: the viewer has its laid-out size, its fix for that size has been handled, a
        // frame has been painted since (the toolkit reports sizes in a frame's layout, before
        // its paint), and nothing is queued. A viewer that kept nudging never settles, and the
        // pump's bound fails the test.
        const std::string what = std::to_string(size.x) + "x" + std::to_string(size.y) + " to settle";
        ASSERT_TRUE(PumpUntil(
            [&] {
                const wxSize shown = viewer->GetSize();
                // Not settled while the viewer still lacks the frame's client size, or while its
                // last handled event belongs to another size.
                if (shown != frame->GetClientSize() || fixes->last != shown)
                    return false;
                if (paints == fixes->paintsAtLast)
                {
                    // Nothing has been drawn since the last event for the size, and with nothing
                    // to draw no frame would come; asking for a repaint brings one, and the pump
                    // goes on.
                    viewer->Refresh();
                    return false;
                }
                return !wxTheApp->HasPendingEvents();
            },
            what.c_str()));
        const wxSize shown = viewer->GetSize();
        // The extra parentheses are needed: the macro would otherwise split its arguments at the
        // comma inside the braces.
        EXPECT_EQ((fixes->atSize[{shown.x, shown.y}]), 1) << what << ": a size the viewer did not cause is nudged once";
    }
}

namespace
{
// The same value in each colour channel. Channel 3 takes alpha, so with three channels alpha goes
// unused.
TvkMemBitmap Uniform(int width, int height, int channels, std::uint8_t value, std::uint8_t alpha)
{
    TvkMemBitmap bitmap;
    bitmap.SetSizeAndFormat(width, height, channels, vkpf8BitInt, false);
    bitmap.BeginWrite();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                bitmap.GetLine(y)[x * channels + c] = c == 3 ? alpha : value;
    bitmap.EndWrite();
    return bitmap;
}

int CountColour(const wxImage& image, const wxRect& rect, const wxColour& colour)
{
    int count = 0;
    // GetBottom() and GetRight() name the last row and column inside the rectangle, so 1 is added
    // to include them. An empty rectangle counts as 0.
    for (int y = rect.y; y < rect.GetBottom() + 1; ++y)
        for (int x = rect.x; x < rect.GetRight() + 1; ++x)
            count += PixelAt(image, x, y) == colour;
    return count;
}
}

TEST_F(BitmapScrollBoxTest, PointsLabelsAndRectangleArePainted)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    // The magnifier could cover the pixels to be compared if the system pointer happened to lie
    // over the window.
    viewer->SetLoupeEnabled(false);
    viewer->SetBitmap(Uniform(200, 150, 3, 100, 255));
    observer.points = {{50, 40, 0, *wxRED}};
    viewer->SetRectangleMode(1);
    viewer->SetRectangle(wxRect(100, 60, 40, 30));
    PumpPending();
    const wxImage shot = LoadScreenshot(Screenshot(viewer, "points-rectangle"));
    const wxPoint origin = viewer->ClientToScreen(wxPoint(0, 0)) - viewer->GetScreenPosition();
    // The canvas of 220 x 170 fits into the window, so the view is not scrolled and canvas
    // positions count as client positions here and below.
    const wxPoint p = viewer->GetGeometry().PixelToCanvas({50, 40}) + origin;
    // Black arms over a bright picture.
    EXPECT_EQ(PixelAt(shot, p.x + 3, p.y), *wxBLACK);
    EXPECT_EQ(PixelAt(shot, p.x, p.y - 3), *wxBLACK);
    // Six pixels out is past the end of the arm, so the picture shows again.
    EXPECT_EQ(PixelAt(shot, p.x + 6, p.y), wxColour(100, 100, 100)) << "arms of 4";
    const wxSize label = viewer->GetLabelSize();
    ASSERT_GT(label.x, 2);
    // More red pixels than one row of the label holds, so a thin line or a single stray row is not
    // enough; the text on it takes the rest.
    EXPECT_GT(CountColour(shot, wxRect(p.x + 4, p.y + 4, label.x, label.y), *wxRED), label.x)
        << "the label filled with the point's colour";
    // The outline: white under black dots on the rectangle's top edge.
    const wxRect r = viewer->GetGeometry().RectangleWindowRect();
    int whites = 0, blacks = 0;
    // Two pixels at either end are left out, so the corners do not count.
    for (int x = r.x + 2; x < r.x + r.width - 2; ++x)
    {
        const wxColour c = PixelAt(shot, origin.x + x, origin.y + r.y);
        whites += c == *wxWHITE;
        blacks += c == *wxBLACK;
    }
    // Both colours have to appear along the one edge; a plain white or black line would fail one
    // of the checks.
    EXPECT_GT(whites, 5);
    EXPECT_GT(blacks, 5);
    // Ten pixels inside the corner the picture is unchanged: the rectangle is an outline and is
    // not filled.
    EXPECT_EQ(PixelAt(shot, origin.x + r.x + 10, origin.y + r.y + 10), wxColour(100, 100, 100));

    // The rectangle stays as it was; only the shape drawn in it changes to the circle.
    viewer->SetRectangleMode(2);
    const wxImage circle = LoadScreenshot(Screenshot(viewer, "circle"));
    EXPECT_EQ(PixelAt(circle, origin.x + r.x + 1, origin.y + r.y + 1), wxColour(100, 100, 100))
        << "the circle leaves the corners";
    // A strip 2 wide and 6 high at the middle of the left side. Which dot of the pattern falls
    // there is left open, so white and black are added up.
    EXPECT_GT(CountColour(circle, wxRect(origin.x + r.x, origin.y + r.y + r.height / 2 - 3, 2, 6), *wxWHITE) +
                  CountColour(circle, wxRect(origin.x + r.x, origin.y + r.y + r.height / 2 - 3, 2, 6), *wxBLACK),
              0)
        << "but touches the middle of the sides";
}

TEST_F(BitmapScrollBoxTest, AlphaShowsTheCheckerboard)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    viewer->SetLoupeEnabled(false);
    // Black with alpha 0: drawn without regard to alpha it would be black throughout.
    viewer->SetBitmap(Uniform(64, 64, 4, 0, 0));
    const wxImage shot = LoadScreenshot(Screenshot(viewer, "alpha"));
    const wxPoint origin = viewer->ClientToScreen(wxPoint(0, 0)) - viewer->GetScreenPosition();
    const wxRect image(origin.x + 10, origin.y + 10, 64, 64);
    // The image has 64 x 64 = 4096 pixels; grey and white must each cover well over a thousand, as
    // the squares of a board do.
    EXPECT_GT(CountColour(shot, image, wxColour(180, 180, 180)), 1000);
    EXPECT_GT(CountColour(shot, image, *wxWHITE), 1000);
    // The board ends with the image; the margin around it stays black.
    EXPECT_EQ(PixelAt(shot, origin.x + 5, origin.y + 5), *wxBLACK);
}

TEST_F(BitmapScrollBoxTest, DisplayCurvesApplyInverseFirstInThePaint)
{
    if (!HaveScreenshotTools())
        GTEST_SKIP() << "ImageMagick's import and identify are missing";
    viewer->SetLoupeEnabled(false);
    viewer->SetBitmap(Uniform(64, 64, 3, 128, 255));
    auto curve = [](double (*f)(double)) {
        TorxCurvePtr c = NewSharedCurve();
        // 4097 entries give steps of exactly 1/4096 and include both 0 and 1.
        c->Resize(4097);
        for (int i = 0; i < 4097; ++i)
            c->GetValues()[i] = static_cast<float>(f(i / 4096.0));
        return c;
    };
    // The response curve, the root, comes first in this call and the inverse curve, the square,
    // second, although the pixels go through them the other way round.
    viewer->SetDisplayCurves(curve([](double v) { return std::sqrt(v); }), curve([](double v) { return v * v; }));
    viewer->SetDisplayMultipliers(2, 1, 1);
    const wxImage shot = LoadScreenshot(Screenshot(viewer, "display-curves"));
    const wxPoint origin = viewer->ClientToScreen(wxPoint(0, 0)) - viewer->GetScreenPosition();
    const wxColour shown = PixelAt(shot, origin.x + 30, origin.y + 30);
    // Red goes 0.502² = 0.252, doubled 0.504, root 0.710, which is about 181 of 255; green has a
    // factor of 1 and returns to 128.
    EXPECT_NEAR(shown.Red(), std::sqrt(2.0) * 128, 2) << "4 x 128 would mean the curves swapped";
    EXPECT_NEAR(shown.Green(), 128, 2);
}
