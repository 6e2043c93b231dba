/* The engine's floor for a snapshot: the least a WebKitGTK program does to load a page, take a
 * picture of it and write that as a PNG. The bench compares the browser's snapshot mode with it.
 *
 *   engine_floor ADDRESS WIDTH HEIGHT FILE.png
 *
 * The view is laid out at WIDTH x HEIGHT in an offscreen window (never on screen); when the load
 * has finished, its visible area is taken and written with cairo's PNG writer. Exit status 0 when
 * the file was written. With ENGINE_FLOOR_TIMES set, the milliseconds from start to each load
 * event and to the image are written to standard error. */
#include <cairo.h>
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static const char *output_file;
static int status = 1;
static gint64 started;
static gboolean show_times;

static void mark(const char *what) {
  if (show_times) fprintf(stderr, "%s %.1f\n", what, (g_get_monotonic_time() - started) / 1000.0);
}

static void on_snapshot(GObject *source, GAsyncResult *result, gpointer data) {
  (void)data;
  GError *error = NULL;
  cairo_surface_t *surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (surface) {
    if (cairo_surface_write_to_png(surface, output_file) == CAIRO_STATUS_SUCCESS) status = 0;
    mark("written");
    cairo_surface_destroy(surface);
  } else {
    fprintf(stderr, "engine_floor: %s\n", error ? error->message : "no snapshot");
    g_clear_error(&error);
  }
  gtk_main_quit();
}

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  static const char *const names[] = {"started", "redirected", "committed", "finished"};
  mark(names[event]);
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_get_snapshot(view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, NULL,
                               on_snapshot, NULL);
}

static gboolean on_load_failed(WebKitWebView *view, WebKitLoadEvent event, char *uri, GError *error,
                               gpointer data) {
  (void)view, (void)event, (void)data;
  fprintf(stderr, "engine_floor: %s: %s\n", uri, error->message);
  gtk_main_quit();
  return TRUE;
}

static gboolean skip_drawing(GtkWidget *widget, cairo_t *cr, gpointer data) {
  (void)widget, (void)cr, (void)data;
  return TRUE;
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: engine_floor ADDRESS WIDTH HEIGHT FILE.png\n");
    return 2;
  }
  started = g_get_monotonic_time();
  show_times = getenv("ENGINE_FLOOR_TIMES") != NULL;
  gtk_init(&argc, &argv);
  output_file = argv[4];
  GtkWidget *window = gtk_offscreen_window_new();
  /* The picture comes from the engine, not from the window: the window draws nothing. Drawn
   * before the web process has started, the page blocks the program for half a second with
   * compositing off. */
  g_signal_connect(window, "draw", G_CALLBACK(skip_drawing), NULL);
  GtkWidget *view = webkit_web_view_new();
  gtk_widget_set_size_request(view, atoi(argv[2]), atoi(argv[3]));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), NULL);
  gtk_widget_show_all(window);
  mark("view");
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_main();
  return status;
}
