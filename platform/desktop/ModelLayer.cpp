/*
 * Mirrors the model window's views that sit in front of the web view as children of one GtkFixed.
 * update walks the view tree with collect into a back-to-front list, rebuilds the widgets only
 * when that list of views changes, then applies position, visibility, input, look and text to each
 * mirror by index. Text fields become GtkEntry widgets whose edits flow back to the model through
 * onEntryChanged and onEntryActivate; every other view is a drawing area painted by drawView.
 * writing_ marks the layer's own writes so the signals they raise are ignored, and releaseFocus
 * and takeFocus bracket the apply pass to keep GTK focus in step with the first responder.
 */
#include "platform/desktop/ModelLayer.h"

#include "platform/shell/WebView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TextField.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace desktop {
namespace {

// Object-data key under which each drawing area keeps a heap-allocated weak_ptr to its view, freed
// when the area is destroyed.
constexpr const char* kViewKey = "fendaro-model-view";
// Object-data key for a drawing area's pass-through flag, stored as a pointer-sized int so
// applyPassThrough can reapply it on realize.
constexpr const char* kPassThroughKey = "fendaro-pass-through";
constexpr double kLabelFontPixels = 17;
constexpr double kProgressBarHeight = 4;

// Text for CSS, whatever LC_NUMERIC the process runs with.
std::string number(double value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    // to_chars ignores the locale, so 0.5 always prints as "0.5", never "0,5"; an error yields
    // "0".
    return error == std::errc() ? std::string(text, end) : "0";
}

std::string cssColor(ui::Color color) {
    // Channels clamp to 0–1, then scale to 255: 0.5 gives round(127.5) = 128. Alpha stays a 0–1
    // fraction, as CSS rgba expects.
    auto channel = [](double c) { return number(std::round(std::clamp(c, 0.0, 1.0) * 255)); };
    return "rgba(" + channel(color.red) + "," + channel(color.green) + "," + channel(color.blue) + "," +
           number(std::clamp(color.alpha, 0.0, 1.0)) + ")";
}

std::string entryCss(const ui::TextField& field) {
    std::string border = "border: none; border-radius: 0;";
    switch (field.borderStyle()) {
    case ui::TextBorderStyle::None: break;
    case ui::TextBorderStyle::Line: border = "border: 1px solid black; border-radius: 0;"; break;
    case ui::TextBorderStyle::Bezel: border = "border: 1px inset gray; border-radius: 0;"; break;
    case ui::TextBorderStyle::RoundedRect: border = "border: 1px solid rgba(0,0,0,0.2); border-radius: 5px;"; break;
    }
    // A field without a background colour gets ui::Color::clear(). apply reloads this rule into
    // the entry's own provider whenever the Look changes.
    return "entry { background-image: none; box-shadow: none; color: black; min-height: 0; padding: 0 7px;"
           " background-color: " + cssColor(field.backgroundColor().value_or(ui::Color::clear())) + "; " + border +
           " }";
}

void setColor(cairo_t* cr, ui::Color color) {
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
}

void roundedRect(cairo_t* cr, double x, double y, double width, double height, double radius) {
    // The radius shrinks to half the shorter side: for 100×4 with radius 10 it becomes 2, giving a
    // pill. Zero or less gives a plain rectangle.
    radius = std::min({radius, width / 2, height / 2});
    if (radius <= 0) {
        cairo_rectangle(cr, x, y, width, height);
        return;
    }
    constexpr double quarter = std::numbers::pi / 2;
    cairo_new_sub_path(cr);
    // Arcs run clockwise in cairo's y-down space, starting at the top-right corner. cairo_arc
    // draws a line from the current point to each arc's start, which supplies the straight edges.
    cairo_arc(cr, x + width - radius, y + radius, radius, -quarter, 0);
    cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, quarter);
    cairo_arc(cr, x + radius, y + height - radius, radius, quarter, 2 * quarter);
    cairo_arc(cr, x + radius, y + radius, radius, 2 * quarter, 3 * quarter);
    cairo_close_path(cr);
}

void drawLabel(GtkWidget* widget, cairo_t* cr, const ui::Label& label, double width, double height) {
    if (!label.isTextVisible()) return;
    g_autoptr(PangoLayout) layout = gtk_widget_create_pango_layout(widget, label.text()->c_str());
    g_autoptr(PangoFontDescription) font = pango_font_description_from_string("Sans");
    pango_font_description_set_absolute_size(font, kLabelFontPixels * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // Limiting the layout to the view's width makes longer text end in an ellipsis, and
    // single-paragraph mode keeps line breaks on one line.
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    switch (label.textAlignment()) {
    case ui::TextAlignment::Left: pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT); break;
    case ui::TextAlignment::Center: pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER); break;
    case ui::TextAlignment::Right: pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT); break;
    }
    int textWidth = 0, textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    setColor(cr, label.textColor());
    // Centred vertically: for a 44-pixel view and 20-pixel text, the layout starts at y 12.
    cairo_move_to(cr, 0, (height - textHeight) / 2);
    pango_cairo_show_layout(cr, layout);
}

void drawProgress(cairo_t* cr, const ui::ProgressView& progress, double width, double height) {
    // The 4-pixel track is centred, so a 20-high view puts it at y 8. The blue fill scales with
    // progress: 0.25 over 200 pixels fills 50.
    double y = (height - kProgressBarHeight) / 2;
    setColor(cr, {0.71, 0.71, 0.71, 1});
    roundedRect(cr, 0, y, width, kProgressBarHeight, kProgressBarHeight / 2);
    cairo_fill(cr);
    setColor(cr, {0, 0.478, 1, 1});
    roundedRect(cr, 0, y, width * progress.progress(), kProgressBarHeight, kProgressBarHeight / 2);
    cairo_fill(cr);
}

// Background and border follow the layer's corner radius; the content is not
// clipped to it, as the model does not clip either.
gboolean drawView(GtkWidget* widget, cairo_t* cr, gpointer) {
    // Finds the view through the weak_ptr set by newDrawnView; once the view is gone, the area
    // draws nothing.
    auto* ref = static_cast<std::weak_ptr<ui::View>*>(g_object_get_data(G_OBJECT(widget), kViewKey));
    std::shared_ptr<const ui::View> view = ref ? ref->lock() : nullptr;
    if (!view) return FALSE;
    double width = gtk_widget_get_allocated_width(widget), height = gtk_widget_get_allocated_height(widget);
    const ui::Layer& layer = view->layer();
    if (auto background = view->backgroundColor()) {
        setColor(cr, *background);
        roundedRect(cr, 0, 0, width, height, layer.cornerRadius);
        cairo_fill(cr);
    }
    if (auto* label = dynamic_cast<const ui::Label*>(view.get())) drawLabel(widget, cr, *label, width, height);
    if (auto* progress = dynamic_cast<const ui::ProgressView*>(view.get())) drawProgress(cr, *progress, width, height);
    // A stroke is centred on its path, so insetting by half the width keeps it inside the
    // allocation. A 2-pixel border on 100×40 traces from 1,1 to 99,39, with the radius reduced by
    // 1.
    if (layer.borderWidth > 0 && layer.borderColor) {
        double half = layer.borderWidth / 2;
        roundedRect(cr, half, half, width - layer.borderWidth, height - layer.borderWidth,
                    std::max(0.0, layer.cornerRadius - half));
        setColor(cr, *layer.borderColor);
        cairo_set_line_width(cr, layer.borderWidth);
        cairo_stroke(cr);
    }
    return FALSE;
}

void applyPassThrough(GtkWidget* widget) {
    GdkWindow* window = gtk_widget_get_window(widget);
    // Only a realized widget with its own GdkWindow can pass input through, hence the
    // after-realize hook in newDrawnView.
    if (window && gtk_widget_get_has_window(widget))
        gdk_window_set_pass_through(window, GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kPassThroughKey)));
}

GtkWidget* newDrawnView(const std::shared_ptr<ui::View>& view) {
    GtkWidget* area = gtk_drawing_area_new();
    g_object_set_data_full(G_OBJECT(area), kViewKey, new std::weak_ptr<ui::View>(view),
                           [](gpointer ref) { delete static_cast<std::weak_ptr<ui::View>*>(ref); });
    // A view takes the input over its frame, as it does in the model's hit-testing.
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                    GDK_TOUCH_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    g_signal_connect(area, "draw", G_CALLBACK(drawView), nullptr);
    g_signal_connect_after(area, "realize", G_CALLBACK(applyPassThrough), nullptr);
    return area;
}

void applySelection(GtkWidget* entry, const ui::TextField& field) {
    // Selects everything only when the model's selection is the whole non-empty text; otherwise
    // the caret goes to the end (-1).
    if (!field.text().empty() && field.selectedText() == field.text()) {
        gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
    } else {
        gtk_editable_set_position(GTK_EDITABLE(entry), -1);
    }
}

bool holdsWebView(const ui::View& view) {
    // Searches the whole subtree, and collect calls it for each child at every level.
    if (dynamic_cast<const WebView*>(&view)) return true;
    return std::any_of(view.subviews().begin(), view.subviews().end(),
                       [](const auto& child) { return holdsWebView(*child); });
}

}  // namespace

// What a drawn view shows; a change asks for a redraw.
struct ModelLayer::Look {
    std::optional<ui::Color> background;
    double borderWidth = 0;
    std::optional<ui::Color> borderColor;
    double cornerRadius = 0;
    std::optional<std::string> text;
    ui::Color textColor;
    ui::TextAlignment alignment = ui::TextAlignment::Left;
    float progress = 0;
    // Stays 0 for views that are not text fields.
    int borderStyle = 0;
    // apply redraws the widget or reloads its CSS only when some field here differs.
    bool operator==(const Look&) const = default;

    static Look of(const ui::View& view) {
        Look look{view.backgroundColor(), view.layer().borderWidth, view.layer().borderColor,
                  view.layer().cornerRadius, std::nullopt, {}, ui::TextAlignment::Left, 0, 0};
        if (auto* label = dynamic_cast<const ui::Label*>(&view)) {
            look.text = label->text();
            look.textColor = label->textColor();
            look.alignment = label->textAlignment();
        }
        if (auto* progress = dynamic_cast<const ui::ProgressView*>(&view)) look.progress = progress->progress();
        if (auto* field = dynamic_cast<const ui::TextField*>(&view))
            look.borderStyle = static_cast<int>(field->borderStyle());
        return look;
    }
};

// One GTK widget per collected view, in collect's order. placed and look remember what was last
// applied, so apply skips unchanged work.
struct ModelLayer::Mirror {
    std::weak_ptr<ui::View> view;
    GtkWidget* widget = nullptr;  // one reference held
    bool isEntry = false;
    std::optional<ui::Rect> placed;
    std::optional<Look> look;
};

// One entry of collect's output. shown and interactive combine the view's own flags with those of
// every ancestor.
struct ModelLayer::Painted {
    std::shared_ptr<ui::View> view;
    bool shown;
    bool interactive;
};

namespace {

// The views in front of the page, back to front. The web view is WebKit's to
// draw; a view that holds it is covered by it, and so is whatever lies behind
// the branch that holds it.
template <typename Painted>
void collect(const std::shared_ptr<ui::View>& view, bool shown, bool interactive, std::vector<Painted>& out) {
    // A web view and everything under it are never mirrored.
    if (dynamic_cast<const WebView*>(view.get())) return;
    shown = shown && !view->isHidden();
    interactive = interactive && view->isUserInteractionEnabled();
    const auto& children = view->subviews();
    // The last child that holds the web view lies under the page, and so do its earlier siblings
    // and the parent itself. With children A, B (holding the web view) and C, the walk covers B
    // and C and skips A and the parent.
    auto holder = std::find_if(children.rbegin(), children.rend(), [](const auto& c) { return holdsWebView(*c); });
    auto first = children.begin();
    if (holder == children.rend()) {
        // Pushed before its children, which gives back-to-front order.
        out.push_back({view, shown, interactive});
    } else {
        first = std::prev(holder.base());
    }
    for (auto child = first; child != children.end(); ++child) collect(*child, shown, interactive, out);
}

}  // namespace

ModelLayer::ModelLayer(std::weak_ptr<ui::Window> window) : window_(std::move(window)), fixed_(gtk_fixed_new()) {
    // Sinks the floating reference, so the layer owns fixed_ whatever container later holds it.
    g_object_ref_sink(fixed_);
    // Every model change notice schedules at most one pending update. The destructor clears this
    // handler, because it captures this.
    if (auto shown = window_.lock()) shown->setNeedsDisplayHandler([this] { scheduleUpdate(); });
}

ModelLayer::~ModelLayer() {
    if (auto shown = window_.lock()) shown->setNeedsDisplayHandler(nullptr);
    // A pending idle source carries this as its data, so it is removed before the layer goes away.
    if (updateSource_) g_source_remove(updateSource_);
    for (auto& mirror : mirrors_) {
        // Disconnects the entry signals that carry this as data, so no entry callback reaches the
        // layer once it is destroyed.
        g_signal_handlers_disconnect_by_data(mirror.widget, this);
        g_object_unref(mirror.widget);
    }
    gtk_widget_destroy(fixed_);
    g_object_unref(fixed_);
}

GtkWidget* ModelLayer::widgetFor(const ui::View& view) const {
    for (const auto& mirror : mirrors_) {
        if (mirror.view.lock().get() == &view) return mirror.widget;
    }
    return nullptr;
}

ui::TextField* ModelLayer::fieldOf(GtkWidget* entry) const {
    for (const auto& mirror : mirrors_) {
        if (mirror.widget != entry || !mirror.isEntry) continue;
        auto view = mirror.view.lock();
        // rebuild sets isEntry only for TextField views, and this static_cast relies on that.
        return view ? static_cast<ui::TextField*>(view.get()) : nullptr;
    }
    return nullptr;
}

// Before GTK lays out and draws the frame (GDK_PRIORITY_REDRAW), after the
// turn's events and queued tasks.
void ModelLayer::scheduleUpdate() {
    // G_PRIORITY_HIGH_IDLE (100) runs before GDK_PRIORITY_REDRAW (120). An existing source means
    // an update is already due, so many notices in one turn give one update.
    if (!updateSource_) updateSource_ = g_idle_add_full(G_PRIORITY_HIGH_IDLE, onUpdateDue, this, nullptr);
}

gboolean ModelLayer::onUpdateDue(gpointer self) {
    auto& layer = *static_cast<ModelLayer*>(self);
    // Cleared first: returning G_SOURCE_REMOVE ends the source, and update would otherwise try to
    // remove it again.
    layer.updateSource_ = 0;
    layer.update();
    return G_SOURCE_REMOVE;
}

void ModelLayer::update() {
    // A direct call cancels the pending idle update, which would repeat the same work.
    if (updateSource_) {
        g_source_remove(updateSource_);
        updateSource_ = 0;
    }
    auto window = window_.lock();
    if (!window) return;
    std::vector<Painted> painted;
    collect(std::static_pointer_cast<ui::View>(window), true, true, painted);
    // The list counts as the same when it holds the same views in the same order; existing widgets
    // are then reused and only their properties updated.
    bool same = painted.size() == mirrors_.size() &&
                std::equal(painted.begin(), painted.end(), mirrors_.begin(),
                           [](const Painted& p, const Mirror& m) { return p.view == m.view.lock(); });
    if (!same) rebuild(painted);
    // Focus is released before apply may hide an entry, and taken once entries are shown again.
    releaseFocus();
    for (std::size_t i = 0; i < painted.size(); ++i) apply(mirrors_[i], painted[i]);
    takeFocus();
}

void ModelLayer::rebuild(const std::vector<Painted>& painted) {
    // Every widget is dropped and recreated. The new mirrors have no placed or look yet, so apply
    // sets everything on them.
    for (auto& mirror : mirrors_) {
        g_signal_handlers_disconnect_by_data(mirror.widget, this);
        gtk_container_remove(GTK_CONTAINER(fixed_), mirror.widget);
        g_object_unref(mirror.widget);
    }
    mirrors_.clear();
    for (const auto& entry : painted) {
        bool isEntry = dynamic_cast<const ui::TextField*>(entry.view.get()) != nullptr;
        GtkWidget* widget = isEntry ? newEntry(entry.view) : newDrawnView(entry.view);
        // The mirror holds its own reference beside the container's; rebuild or the destructor
        // releases it.
        g_object_ref_sink(widget);
        // Placed at 0,0; apply moves it to its frame.
        gtk_fixed_put(GTK_FIXED(fixed_), widget, 0, 0);
        mirrors_.push_back({entry.view, widget, isEntry, std::nullopt, std::nullopt});
    }
}

void ModelLayer::apply(Mirror& mirror, const Painted& painted) {
    const ui::View& view = *painted.view;
    // Uses the view's origin in window coordinates and the frame's size. Values round to the
    // nearest pixel (10.5 becomes 11), and negative sizes clamp to 0.
    ui::Point origin = view.convertPointToWindow({0, 0});
    ui::Rect placed{origin.x, origin.y, view.frame().width, view.frame().height};
    if (mirror.placed != placed) {
        mirror.placed = placed;
        gtk_fixed_move(GTK_FIXED(fixed_), mirror.widget, static_cast<int>(std::lround(placed.x)),
                       static_cast<int>(std::lround(placed.y)));
        gtk_widget_set_size_request(mirror.widget, static_cast<int>(std::max(0L, std::lround(placed.width))),
                                    static_cast<int>(std::max(0L, std::lround(placed.height))));
    }
    if (gtk_widget_get_visible(mirror.widget) != painted.shown) gtk_widget_set_visible(mirror.widget, painted.shown);
    // A non-interactive entry becomes insensitive. A non-interactive drawn view instead lets input
    // pass through.
    if (mirror.isEntry) {
        gtk_widget_set_sensitive(mirror.widget, painted.interactive);
    } else if (bool passThrough = !painted.interactive;
               GPOINTER_TO_INT(g_object_get_data(G_OBJECT(mirror.widget), kPassThroughKey)) != passThrough) {
        g_object_set_data(G_OBJECT(mirror.widget), kPassThroughKey, GINT_TO_POINTER(passThrough));
        applyPassThrough(mirror.widget);
    }
    Look look = Look::of(view);
    if (mirror.look != look) {
        mirror.look = look;
        if (mirror.isEntry) {
            auto* css = static_cast<GtkCssProvider*>(g_object_get_data(G_OBJECT(mirror.widget), "fendaro-css"));
            gtk_css_provider_load_from_data(css, entryCss(static_cast<const ui::TextField&>(view)).c_str(), -1,
                                            nullptr);
        } else {
            gtk_widget_queue_draw(mirror.widget);
        }
    }
    if (!mirror.isEntry) return;
    const auto& field = static_cast<const ui::TextField&>(view);
    // Writes only a differing text, with writing_ set so onEntryChanged does not echo it back into
    // the model; the model's selection is then applied.
    if (field.text() != gtk_entry_get_text(GTK_ENTRY(mirror.widget))) {
        writing_ = true;
        gtk_entry_set_text(GTK_ENTRY(mirror.widget), field.text().c_str());
        writing_ = false;
        applySelection(mirror.widget, field);
    }
}

GtkWidget* ModelLayer::newEntry(const std::shared_ptr<ui::View>& view) {
    GtkWidget* entry = gtk_entry_new();
    // The model's frame sets the width; the entry asks for no more than a character.
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    // The static_cast relies on rebuild passing only text fields here.
    if (static_cast<const ui::TextField&>(*view).keyboardType() == ui::KeyboardType::URL)
        gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_URL);
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(entry), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The entry owns the provider through its object data and releases it with the entry; apply
    // finds it by this key.
    g_object_set_data_full(G_OBJECT(entry), "fendaro-css", css, g_object_unref);
    // Passing this as data lets rebuild and the destructor disconnect these handlers by data.
    g_signal_connect(entry, "changed", G_CALLBACK(onEntryChanged), this);
    g_signal_connect(entry, "activate", G_CALLBACK(onEntryActivate), this);
    return entry;
}

void ModelLayer::onEntryChanged(GtkEditable* entry, gpointer self) {
    auto& layer = *static_cast<ModelLayer*>(self);
    // The layer's own writes are already in the model.
    if (layer.writing_) return;
    if (ui::TextField* field = layer.fieldOf(GTK_WIDGET(entry))) field->setText(gtk_entry_get_text(GTK_ENTRY(entry)));
}

void ModelLayer::onEntryActivate(GtkEntry* entry, gpointer self) {
    auto& layer = *static_cast<ModelLayer*>(self);
    ui::TextField* field = layer.fieldOf(GTK_WIDGET(entry));
    if (!field) return;
    // Sets the text first, so pressReturn sees the current contents. The update afterwards mirrors
    // the model's response before the next input arrives.
    field->setText(gtk_entry_get_text(entry));
    field->pressReturn();
    layer.update();
}

// An entry that holds the keyboard focus while its field is no longer first
// responder hands the focus on, before the entry may be hidden.
void ModelLayer::releaseFocus() {
    // There is a focus to inspect only once fixed_ sits inside a GtkWindow.
    GtkWidget* toplevel = gtk_widget_get_toplevel(fixed_);
    if (!GTK_IS_WINDOW(toplevel)) return;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
    ui::TextField* field = focus ? fieldOf(focus) : nullptr;
    if (!field || field->isFirstResponder()) return;
    // writing_ keeps focusMoved from taking this hand-off as the user's own move.
    writing_ = true;
    if (focusFallback_) {
        gtk_widget_grab_focus(focusFallback_);
    } else {
        gtk_window_set_focus(GTK_WINDOW(toplevel), nullptr);
    }
    writing_ = false;
}

void ModelLayer::takeFocus() {
    GtkWidget* toplevel = gtk_widget_get_toplevel(fixed_);
    if (!GTK_IS_WINDOW(toplevel)) return;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(toplevel));
    for (const auto& mirror : mirrors_) {
        ui::TextField* field = mirror.isEntry ? fieldOf(mirror.widget) : nullptr;
        // Skips fields that are not first responder, already focused or hidden. Only the first
        // matching entry takes the focus.
        if (!field || !field->isFirstResponder() || focus == mirror.widget || !gtk_widget_get_visible(mirror.widget))
            continue;
        writing_ = true;
        gtk_widget_grab_focus(mirror.widget);
        writing_ = false;
        applySelection(mirror.widget, *field);
        return;
    }
}

// The user moved the focus: into an entry makes its field first responder,
// anywhere else makes the field that held it resign.
void ModelLayer::focusMoved(GtkWidget* focus) {
    // Ignores focus moves made by releaseFocus or takeFocus.
    if (writing_) return;
    for (const auto& mirror : mirrors_) {
        ui::TextField* field = mirror.isEntry ? fieldOf(mirror.widget) : nullptr;
        if (!field) continue;
        if (mirror.widget == focus) {
            // Each call is made only when the field's state must change, so a field already in the
            // right state is left alone.
            if (!field->isFirstResponder()) field->becomeFirstResponder();
        } else if (field->isFirstResponder()) {
            field->resignFirstResponder();
        }
    }
}

}  // namespace desktop
