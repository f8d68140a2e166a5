/*
 * Drives the app's menu to check that one gallery window is reused, tab and all, for as long as it
 * is open, and that after the user closes it the next opening starts on the tab then asked for.
 */
#include <gtest/gtest.h>

#include "library/gallery/PopularVideoWindowController.h"
#include "library/images/ImageLoader.h"
#include "tests/unit/app/AppDelegateFixture.h"

namespace parvonel::testing {
namespace {

class GalleryOpeningTest : public AppDelegateFixture {};

TEST_F(GalleryOpeningTest, TheMenuOpensOneGalleryThatKeepsItsTabUntilItCloses) {
    ImageLoader::Options o;
    o.diskFolder = sim.sandbox() / "Cache";
    // Work runs on the calling thread, so none is still going on elsewhere when the window is
    // examined.
    o.executor = [](std::function<void()> work) { work(); };
    ImageLoader::sharedInstance().configure(o);
    launch();
    app->subMenu()->itemWithTitle("The Playlist")->performAction();
    sim.runPending();
    auto* gallery = app->popularWindowController.get<PopularVideoWindowController>();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->windowType(), 1);
    EXPECT_TRUE(gallery->window()->isVisible());
    EXPECT_EQ(gallery->window()->title(), "Playlist");

    app->AppDelegate::goPopularWindowController();  // as "Workshop" does
    sim.runPending();
    EXPECT_EQ(app->popularWindowController.get<PopularVideoWindowController>(), gallery);
    EXPECT_EQ(gallery->window()->title(), "Playlist");

    static_cast<platform::sim::SimLayoutWindow*>(gallery->window())->userClose();
    // The holder has to be empty by now: while it held the gallery, this same call left the title
    // at "Playlist".
    EXPECT_TRUE(app->popularWindowController.empty());
    app->AppDelegate::goPopularWindowController();
    sim.runPending();
    gallery = app->popularWindowController.get<PopularVideoWindowController>();
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(gallery->window()->title(), "Workshop");
}

}  // namespace
}  // namespace parvonel::testing
