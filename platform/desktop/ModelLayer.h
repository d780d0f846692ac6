#pragma once
// The UI model's own views in front of the web view (the address bar, the
// progress popup, whatever a controller lays over the page), mirrored as GTK
// widgets at the model's frames: text fields as real entries, every other view
// drawn from its state. The web view itself is WebKit's widget, below this layer.
//
// The layer follows the model's change notices (the window's setNeedsDisplay
// handler): every change in one turn of the main loop is mirrored once, at the
// end of that turn. The owner may also call update() at once, after an event it
// routed to the model, for the input that comes next.
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

namespace desktop {

class ModelLayer {
public:
    explicit ModelLayer(std::weak_ptr<ui::Window> window);
    ~ModelLayer();
    ModelLayer(const ModelLayer&) = delete;
    ModelLayer& operator=(const ModelLayer&) = delete;

    // The layer's container, to lay over the web view with input passing
    // through wherever no model view lies.
    GtkWidget* widget() const { return fixed_; }
    // Takes the keyboard focus when the model's text field gives it up.
    void setFocusFallback(GtkWidget* widget) { focusFallback_ = widget; }

    // Mirrors the model now; a mirroring still due is then not needed.
    void update();
    // The keyboard focus of the layer's window moved to `focus` (or nowhere).
    void focusMoved(GtkWidget* focus);

    // The widget that mirrors `view`, or null.
    GtkWidget* widgetFor(const ui::View& view) const;

private:
    struct Look;
    struct Mirror;
    struct Painted;

    void scheduleUpdate();
    static gboolean onUpdateDue(gpointer self);
    void rebuild(const std::vector<Painted>& painted);
    void apply(Mirror& mirror, const Painted& painted);
    void releaseFocus();
    void takeFocus();
    GtkWidget* newEntry(const std::shared_ptr<ui::View>& view);
    static void onEntryChanged(GtkEditable* entry, gpointer self);
    static void onEntryActivate(GtkEntry* entry, gpointer self);
    ui::TextField* fieldOf(GtkWidget* entry) const;

    std::weak_ptr<ui::Window> window_;
    GtkWidget* fixed_ = nullptr;
    GtkWidget* focusFallback_ = nullptr;
    std::vector<Mirror> mirrors_;
    guint updateSource_ = 0;
    // Set while the layer itself writes to an entry or moves the focus, so that
    // the signals this raises are not taken for the user's doing.
    bool writing_ = false;
};

}  // namespace desktop
