/*
 * Shows the headless share client's sheet as a GTK dialog. presentShareSheet lets the base class
 * build the sheet, then builds a dialog with one row per shared field and one button per offered
 * platform, keeping the dialog under a weak pointer and the sheet in sheet_. onResponse takes the
 * sheet, destroys the dialog and reports the outcome. The destructor and setParentWindow drop
 * their weak pointers so GTK does not clear fields of a freed client.
 */
#include "platform/desktop/DesktopShareClient.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace desktop {
namespace {

constexpr const char* kSheetTitle = "分享";
constexpr const char* kCancelTitle = "取消";

std::string platformName(unsigned platformType) {
    // Only the WeChat family has a name of its own; any other platform shows as a label with its
    // number.
    if (platformType == kSharePlatformWeChatFamily) return "微信";
    return "平台 " + std::to_string(platformType);
}

// A value row shows at most this many lines of this many characters. Before
// GTK lays a text out it is cut (between characters) well past what they hold,
// and after that many paragraphs, which GTK would each show in full: laying
// out megabytes would hold the main thread for seconds.
constexpr int kShownLines = 6;
constexpr int kShownLineCharacters = 40;
constexpr std::size_t kShownTextBytes = 1024;

// at must be below text.size(); U+2029, the paragraph separator, is matched by its UTF-8 bytes.
bool endsParagraph(std::string_view text, std::size_t at) {
    return text[at] == '\n' || text[at] == '\r' || text.substr(at).starts_with("\u2029");
}

std::string shownText(const std::string& text) {
    // The cut falls at 1024 bytes or at the sixth paragraph end, whichever comes first; e.g.
    // "a\nb\nc\nd\ne\nf\ng" becomes "a\nb\nc\nd\ne\nf" plus an ellipsis.
    std::size_t end = std::min(text.size(), kShownTextBytes);
    for (std::size_t at = 0, paragraphs = 0; at < end; ++at) {
        if (endsParagraph(text, at) && ++paragraphs == kShownLines) end = at;
    }
    if (end == text.size()) return text;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end) + "…";
}

const std::string& textOf(const nlohmann::json& params, const char* key) {
    // A missing or non-string value shows as an empty row; the static empty string lets the
    // function return a reference either way.
    static const std::string none;
    auto found = params.find(key);
    return found != params.end() && found->is_string() ? found->get_ref<const std::string&>() : none;
}

// One row of the sheet: what it is and its value, as plain text, cut to what
// the sheet can show.
void addRow(GtkGrid* grid, int row, const char* name, const std::string& value) {
    GtkWidget* nameLabel = gtk_label_new(name);
    gtk_widget_set_halign(nameLabel, GTK_ALIGN_END);
    gtk_widget_set_valign(nameLabel, GTK_ALIGN_START);
    // The label wraps at word and character breaks and shows at most six lines, ending in an
    // ellipsis; the text stays selectable.
    GtkWidget* valueLabel = gtk_label_new(shownText(value).c_str());
    gtk_label_set_line_wrap(GTK_LABEL(valueLabel), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(valueLabel), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_lines(GTK_LABEL(valueLabel), kShownLines);
    gtk_label_set_ellipsize(GTK_LABEL(valueLabel), PANGO_ELLIPSIZE_END);
    gtk_label_set_selectable(GTK_LABEL(valueLabel), TRUE);
    gtk_label_set_xalign(GTK_LABEL(valueLabel), 0);
    gtk_label_set_max_width_chars(GTK_LABEL(valueLabel), kShownLineCharacters);
    gtk_grid_attach(grid, nameLabel, 0, row, 1, 1);
    gtk_grid_attach(grid, valueLabel, 1, row, 1, 1);
}

GtkWidget* contentGrid(const ShareSheet& sheet) {
    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    g_object_set(grid, "margin", 12, nullptr);
    int row = 0;
    addRow(GTK_GRID(grid), row++, "标题", textOf(sheet.params, ShareClient::kParamTitle));
    addRow(GTK_GRID(grid), row++, "内容", textOf(sheet.params, ShareClient::kParamText));
    addRow(GTK_GRID(grid), row++, "链接", textOf(sheet.params, ShareClient::kParamUrl));
    std::string images;
    // Each image is cut on its own and they are joined one per line; addRow then cuts the joined
    // list again.
    for (const auto& image : sheet.usableImages) images += (images.empty() ? "" : "\n") + shownText(image);
    addRow(GTK_GRID(grid), row++, "图片", images);
    if (sheet.offeredPlatforms.empty()) addRow(GTK_GRID(grid), row, "", "没有可用的分享平台");
    return grid;
}

}  // namespace

DesktopShareClient::~DesktopShareClient() {
    setParentWindow(nullptr);
    if (dialog_) {
        // Disconnecting first means no response handler can reach this client once it is gone.
        g_signal_handlers_disconnect_by_data(dialog_, this);
        g_object_remove_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer*>(&dialog_));
        gtk_widget_destroy(dialog_);
    }
}

void DesktopShareClient::setParentWindow(GtkWindow* window) {
    // The weak pointer makes GTK set parent_ to null if the window is destroyed first, so a later
    // sheet stands alone.
    if (parent_) g_object_remove_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
    parent_ = window;
    if (parent_) g_object_add_weak_pointer(G_OBJECT(parent_), reinterpret_cast<gpointer*>(&parent_));
}

// One sheet at a time: a new share closes the sheet still open, as cancelled.
std::shared_ptr<ShareSheet> DesktopShareClient::presentShareSheet(const std::shared_ptr<ui::View>& view,
                                                                  const std::optional<std::vector<unsigned>>& items,
                                                                  const nlohmann::json& params,
                                                                  StateHandler shareStateHandler) {
    // Answering Cancel runs onResponse at once, which reports Cancel for the old sheet and
    // destroys its dialog before the new one is made.
    if (dialog_) gtk_dialog_response(GTK_DIALOG(dialog_), GTK_RESPONSE_CANCEL);
    // The base class may already report failure here, when no platform is usable, before the
    // dialog shows.
    auto sheet = HeadlessShareClient::presentShareSheet(view, items, params, std::move(shareStateHandler));
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), kSheetTitle);
    if (parent_) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent_);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    }
    gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), contentGrid(*sheet));
    for (unsigned platform : sheet->offeredPlatforms)
        gtk_dialog_add_button(GTK_DIALOG(dialog), platformName(platform).c_str(), static_cast<gint>(platform));
    gtk_dialog_add_button(GTK_DIALOG(dialog), kCancelTitle, GTK_RESPONSE_CANCEL);
    g_signal_connect(dialog, "response", G_CALLBACK(onResponse), this);
    dialog_ = dialog;
    g_object_add_weak_pointer(G_OBJECT(dialog_), reinterpret_cast<gpointer*>(&dialog_));
    sheet_ = sheet;
    gtk_widget_show_all(dialog);
    platform::log("Share sheet shown with " + std::to_string(sheet->offeredPlatforms.size()) + " platform(s)");
    return sheet;
}

// Platform buttons answer their platform type; anything else closes the sheet.
void DesktopShareClient::onResponse(GtkDialog* dialog, gint response, gpointer self) {
    auto& client = *static_cast<DesktopShareClient*>(self);
    // Taking the sheet out first means a second response reports nothing.
    std::shared_ptr<ShareSheet> sheet = std::exchange(client.sheet_, nullptr);
    g_signal_handlers_disconnect_by_data(dialog, self);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (!sheet) return;
    if (response >= 0) {
        auto chosen = static_cast<unsigned>(response);
        platform::log("Share finished: success on " + platformName(chosen));
        // A choice counts as an immediate success: Begin, then Success with the final flag set.
        sheet->report(ShareState::Begin, chosen, std::nullopt, false);
        sheet->report(ShareState::Success, chosen, std::nullopt, true);
    } else {
        platform::log("Share finished: cancelled");
        sheet->report(ShareState::Cancel, 0, std::nullopt, true);
    }
}

std::shared_ptr<DesktopShareClient> installDesktopShareClient() {
    auto client = std::make_shared<DesktopShareClient>();
    ShareClient::install(client);
    return client;
}

}  // namespace desktop
