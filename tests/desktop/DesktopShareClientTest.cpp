// The desktop share sheet: a dialog listing what is shared and the platforms
// it can go to; its state handler hears how the share ended.
#include "platform/desktop/DesktopShareClient.h"
#include "platform/wechat/HeadlessWeChatClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <string>
#include <vector>

using desktop::DesktopShareClient;

namespace {

// Holds one state callback, cut down to what the tests compare. The defaulted == lets vectors of
// these be checked with EXPECT_EQ.
struct HeardState {
    ShareState state;
    unsigned platform;
    bool end;
    bool operator==(const HeardState&) const = default;
};

// Collects the text of every label in the widget tree, depth first, so labels nested in boxes and
// inside the dialog's buttons are found too.
void collectLabelTexts(GtkWidget* widget, std::vector<std::string>& texts) {
    if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    if (!GTK_IS_CONTAINER(widget)) return;
    // g_autoptr frees the list only; the widgets stay owned by their containers.
    g_autoptr(GList) children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child; child = child->next) collectLabelTexts(GTK_WIDGET(child->data), texts);
}

class DesktopShareClientTest : public testing::Test {
protected:
    // Without a display, gtk_init_check fails and the suite stops here instead of crashing at the
    // first widget call.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display"; }

    // Registers the WeChat family as the application does at launch.
    void registerWeChat(bool installed) {
        // The headless client's installed flag decides whether the sheet offers the WeChat
        // family's button, as the response-widget check in the first test shows.
        weChat_.setInstalled(installed);
        // The first callback attaches the headless client, and the second writes WeChat settings
        // into the configuration. Both capture the fixture, which outlives the client that calls
        // them.
        client_.registerShareApp(
            "share-key", {kSharePlatformWeChatFamily}, [&](unsigned) { client_.attachWeChatClient(weChat_); },
            [&](unsigned, nlohmann::json& configuration) { client_.configureWeChat(configuration, "wx0123", "s"); });
    }

    // Only the state, platform and end of each callback are recorded; the entity and the other
    // arguments are dropped.
    void present(const nlohmann::json& params) {
        client_.presentShareSheet(nullptr, std::nullopt, params,
                                  [this](ShareState state, unsigned platform, const nlohmann::json&,
                                         const nlohmann::json&, const std::optional<std::string>&, bool end) {
                                      heard_.push_back({state, platform, end});
                                  });
    }

    // It is declared before client_, so it is destroyed after the client it gets attached to.
    HeadlessWeChatClient weChat_;
    DesktopShareClient client_;
    std::vector<HeardState> heard_;
};

TEST_F(DesktopShareClientTest, SheetListsTheContentAndTheUsablePlatformsAndReportsTheOutcome) {
    struct Case {
        const char* name;
        bool weChatInstalled;
        int response;
        std::vector<HeardState> expected;
    };
    // The platform value doubles as the response id of its button.
    const unsigned weChat = kSharePlatformWeChatFamily;
    // Picking the platform gives Begin, then Success with end set. Cancelling gives one Cancel
    // with platform 0. With no installed client and the sheet closed, a Fail for the WeChat family
    // is heard before the Cancel.
    const std::vector<Case> cases = {
        {"a platform picked", true, static_cast<int>(weChat),
         {{ShareState::Begin, weChat, false}, {ShareState::Success, weChat, true}}},
        {"cancelled", true, GTK_RESPONSE_CANCEL, {{ShareState::Cancel, 0, true}}},
        {"closed without a platform to offer", false, GTK_RESPONSE_DELETE_EVENT,
         {{ShareState::Fail, weChat, true}, {ShareState::Cancel, 0, true}}},
    };
    // Each case registers again on the same client and clears what was heard before presenting.
    for (const auto& testCase : cases) {
        registerWeChat(testCase.weChatInstalled);
        heard_.clear();
        // The second image names a file that does not exist and must not be listed. The other
        // texts must be shown as given, markup included.
        present({{ShareClient::kParamTitle, "Fendaro"},
                 {ShareClient::kParamText, "<b>A shop</b>"},
                 {ShareClient::kParamUrl, "http://127.0.0.1:8090/"},
                 {ShareClient::kParamImages, {"http://127.0.0.1:8090/logo.png", "/no/such/file.png"}}});

        GtkWidget* dialog = client_.shownDialog();
        ASSERT_NE(dialog, nullptr) << testCase.name;
        EXPECT_EQ(gtk_window_get_title(GTK_WINDOW(dialog)), std::string("分享"));
        std::vector<std::string> texts;
        collectLabelTexts(dialog, texts);
        EXPECT_THAT(texts, testing::IsSupersetOf({"Fendaro", "<b>A shop</b>", "http://127.0.0.1:8090/",
                                                  "http://127.0.0.1:8090/logo.png", "取消"}))
            << testCase.name;
        EXPECT_THAT(texts, testing::Not(testing::Contains(testing::HasSubstr("/no/such/file.png"))));
        // The platform's button exists exactly when the client is installed.
        EXPECT_EQ(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), static_cast<int>(weChat)) != nullptr,
                  testCase.weChatInstalled)
            << testCase.name;

        // The dialog is answered synchronously, as the user would answer it; afterwards the client
        // holds no shown dialog.
        gtk_dialog_response(GTK_DIALOG(dialog), testCase.response);
        EXPECT_EQ(client_.shownDialog(), nullptr) << testCase.name;
        EXPECT_EQ(heard_, testCase.expected) << testCase.name;
    }
}

// Long texts are shown cut, between characters, so that the sheet stays on a
// screen and megabytes are never laid out; the parameters keep them whole.
TEST_F(DesktopShareClientTest, SheetShowsLongTextsCutAndKeepsThemWhole) {
    registerWeChat(true);
    // The prefix before the run of q is 29 bytes, so the address is 5020 bytes long, well past the
    // 1024 bytes shown.
    const std::string address = "http://127.0.0.1:8090/item?q=" + std::string(5020 - 29, 'q');
    // The character takes three bytes in UTF-8, bytes 1023 to 1025, so a cut at byte 1024 would
    // split it. The label therefore keeps only the 1023 t characters before it.
    const std::string title = std::string(1023, 't') + "\u8336" + std::string(100, 't');  // 茶 across the cut
    // This is a 10 MiB image address, cut like the others to its first 1024 bytes.
    const std::string image = "http://127.0.0.1:8090/" + std::string(10 * 1024 * 1024, 'i') + ".png";
    // The text is two thousand line breaks. The sheet shows five of them and the ellipsis, so
    // lines are limited as well as bytes.
    const std::string content = std::string(2000, '\n');
    nlohmann::json params = {{ShareClient::kParamTitle, title},
                             {ShareClient::kParamText, content},
                             {ShareClient::kParamUrl, address},
                             {ShareClient::kParamImages, {image}}};
    nlohmann::json shared;
    client_.presentShareSheet(nullptr, std::nullopt, params,
                              [&](ShareState, unsigned, const nlohmann::json&, const nlohmann::json& entity,
                                  const std::optional<std::string>&, bool) { shared = entity; });

    GtkWidget* dialog = client_.shownDialog();
    ASSERT_NE(dialog, nullptr);
    std::vector<std::string> texts;
    collectLabelTexts(dialog, texts);
    // Finds the label whose first 30 bytes begin the given whole text. Returning <not shown> makes
    // a missing label readable in the failure message.
    auto shownStartOf = [&](const std::string& whole) {
        auto found = std::find_if(texts.begin(), texts.end(),
                                  [&](const std::string& text) { return whole.starts_with(text.substr(0, 30)); });
        return found == texts.end() ? std::string("<not shown>") : *found;
    };
    EXPECT_EQ(shownStartOf(address), address.substr(0, 1024) + "…");
    EXPECT_EQ(shownStartOf(image), image.substr(0, 1024) + "…");
    EXPECT_EQ(shownStartOf(title), std::string(1023, 't') + "…");
    EXPECT_THAT(texts, testing::Contains(std::string(5, '\n') + "…"));
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height(dialog, &minimum, &natural);
    // Laid out with the cut texts, the sheet's natural height stays under 667 pixels.
    EXPECT_LT(natural, 667) << "taller than a phone's screen";

    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    // The entity given to the callback is the whole parameter object, uncut.
    EXPECT_EQ(shared, params);
}

// Presenting again while a sheet is open closes the first sheet with one Cancel (platform 0, end
// set) and shows a new dialog. Answering that dialog adds exactly one more state.
TEST_F(DesktopShareClientTest, NewShareClosesTheSheetStillOpenAsCancelled) {
    registerWeChat(true);
    present({{ShareClient::kParamTitle, "first"}});
    GtkWidget* first = client_.shownDialog();
    present({{ShareClient::kParamTitle, "second"}});

    EXPECT_NE(client_.shownDialog(), first);
    ASSERT_EQ(heard_.size(), 1u);
    EXPECT_EQ(heard_[0], (HeardState{ShareState::Cancel, 0, true}));
    gtk_dialog_response(GTK_DIALOG(client_.shownDialog()), GTK_RESPONSE_CANCEL);
    EXPECT_EQ(heard_.size(), 2u);
}

}  // namespace
