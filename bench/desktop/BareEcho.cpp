// The bare WebKitGTK program that the page-call benchmark compares with: a web
// view whose page posts [id, value] texts to a script message handler, which
// answers each by evaluating a script, and nothing else. The page's final
// report is printed on standard output and ends the program.
//   bench_bare_webkit_echo <page URL>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

namespace {

constexpr const char* kPageSide =
    "window.bareEcho = (function () {"
    "  var next = 0, pending = {};"
    "  return {"
    "    call: function (value, done) {"
    "      var id = String(++next); pending[id] = done;"
    "      window.webkit.messageHandlers.echo.postMessage(JSON.stringify([id, value]));"
    "    },"
    "    answer: function (id, value) { var done = pending[id]; delete pending[id]; done(value); }"
    "  };"
    "})();";

std::string textOf(WebKitJavascriptResult* result) {
    gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    std::string copy(text);
    g_free(text);
    return copy;
}

void onEcho(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
    // The posted text is a JSON list, which is also a script expression.
    std::string script = "bareEcho.answer.apply(null, " + textOf(result) + ");";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.c_str(), -1, nullptr, nullptr, nullptr,
                                        nullptr, nullptr);
}

void onReport(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    std::printf("%s\n", textOf(result).c_str());
    std::fflush(stdout);
    gtk_main_quit();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <page URL>\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(kPageSide, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
    g_signal_connect(manager, "script-message-received::echo", G_CALLBACK(onEcho), view);
    g_signal_connect(manager, "script-message-received::report", G_CALLBACK(onReport), nullptr);
    webkit_user_content_manager_register_script_message_handler(manager, "echo");
    webkit_user_content_manager_register_script_message_handler(manager, "report");

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 375, 667);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_main();
    return 0;
}
