#pragma once
// The sharing client of the desktop host: the headless client's registration
// and platform rules, and a share sheet that is a GTK dialog listing what is
// shared (each text cut to a few lines; the share keeps it whole) and the
// platforms it can go to. Picking a platform reports Begin and
// then Success for it; closing the sheet reports Cancel. A sheet with no usable
// platform has already reported its failure when it shows.
#include "platform/share/ShareClient.h"

#include <gtk/gtk.h>

#include <memory>

namespace desktop {

class DesktopShareClient : public HeadlessShareClient {
public:
    DesktopShareClient() = default;
    ~DesktopShareClient() override;
    DesktopShareClient(const DesktopShareClient&) = delete;
    DesktopShareClient& operator=(const DesktopShareClient&) = delete;

    // Sheets shown from now on belong to this window (null: they stand alone).
    void setParentWindow(GtkWindow* window);

    std::shared_ptr<ShareSheet> presentShareSheet(const std::shared_ptr<ui::View>& view,
                                                  const std::optional<std::vector<unsigned>>& items,
                                                  const nlohmann::json& params,
                                                  StateHandler shareStateHandler) override;

    // The sheet's dialog while it is shown, for tests.
    GtkWidget* shownDialog() const { return dialog_; }

private:
    static void onResponse(GtkDialog* dialog, gint response, gpointer self);

    GtkWindow* parent_ = nullptr;  // weak
    GtkWidget* dialog_ = nullptr;  // weak
    std::shared_ptr<ShareSheet> sheet_;
};

// Makes a desktop share client the process-wide one and answers it.
std::shared_ptr<DesktopShareClient> installDesktopShareClient();

}  // namespace desktop
