// The settings dialog: the eight values of the settings file in the working
// directory, as the saver's own loader reads them, with a live preview of
// the saver drawing inside the dialog.
#include <gdk/gdkkeysyms.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "config/DialogModel.h"
#include "config/Preview.h"
#include "platform/Files.h"

namespace {

// A change restarts the preview once the controls have been still this long.
constexpr guint PreviewSettleMs = 250;
constexpr int PreviewWidth = 320;
constexpr int PreviewHeight = 240;
// Longest side of the thumbnail in pixels. Build also requests a square of this size for the
// image, so the layout holds its place for pictures of other shapes.
constexpr int ThumbnailSide = 96;

// The model holds the settings and the widgets mirror them. Build fills in the widget pointers,
// and GTK owns what they point to. Signal handlers and timers keep the address of this object, so
// it must stay where it is while the main loop runs.
struct Dialog {
    explicit Dialog(std::string workingFolder) : model(std::move(workingFolder)) {}

    DialogModel model;
    GtkWidget* window = nullptr;
    GtkSpinButton* tick = nullptr;
    GtkLabel* tickNote = nullptr;
    GtkSpinButton* spin = nullptr;
    GtkLabel* spinNote = nullptr;
    // Indexed by SwitchIndex, in the order of the labels in Build.
    GtkToggleButton* switches[SwitchCount] = {};
    GtkFileChooser* chooser = nullptr;
    GtkImage* thumbnail = nullptr;
    GtkLabel* pictureName = nullptr;
    GtkLabel* verdict = nullptr;
    GtkWidget* previewArea = nullptr;
    GtkLabel* previewNote = nullptr;

    // True while Fill writes the model's values into the widgets. The change handlers then return
    // at once, so a half-filled dialog is not written back into the model.
    bool filling = false;
    // Buttons pressed from the keyboard whose click is still to come.
    std::set<GtkButton*> pressedByKey;

    Preview preview;
    // Set from Preview::Open in main and cleared by EndPreview. While it is false, RestartPreview
    // does nothing and the note with the reason stays.
    bool previewOpen = false;
    // Source ids from GLib, which are greater than 0, so 0 means that no timer is set.
    guint restartTimer = 0;
    guint watchTimer = 0;
    int exitStatus = 0;
    bool ended = false;
};

// For the callbacks that are given no Dialog: the signal, exit and display-lost handlers. Null
// before main has made the dialog and again before main returns.
Dialog* theDialog = nullptr;

// ---- notes beside the numbers -------------------------------------------

void UpdateNotes(Dialog& d) {
    // The numbers come from the fields, so the notes describe what is on screen.
    gtk_label_set_text(d.tickNote, d.model.TickNoteFor(gtk_spin_button_get_value_as_int(d.tick)).c_str());
    gtk_label_set_text(d.spinNote, d.model.SpinNoteFor(gtk_spin_button_get_value_as_int(d.spin)).c_str());
}

// ---- picture ---------------------------------------------------------------

GdkPixbuf* Thumbnail(const DecodedPicture& p) {
    // No pixels to show: ShowPicture takes the null as the cue for the missing-image icon.
    if (p.width <= 0 || p.height <= 0) return nullptr;
    // RGB at 8 bits without alpha is three bytes a pixel, the decoder's own layout, so whole rows
    // can be copied. Pixbuf rows may be padded, hence the stride on the target side, while the
    // source rows are packed.
    GdkPixbuf* full = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, p.width, p.height);
    const int stride = gdk_pixbuf_get_rowstride(full);
    guchar* target = gdk_pixbuf_get_pixels(full);
    for (int y = 0; y < p.height; ++y)  // the decoder stores the bottom row first
        std::memcpy(target + size_t(y) * stride, &p.pixels[size_t(p.height - 1 - y) * p.width * 3],
                    size_t(p.width) * 3);
    // The longer side becomes 96 and the other keeps the proportion: 384x192 gives a scale of 0.25
    // and 96x48. Small pictures grow: 48x24 also becomes 96x48. A 2000x10 strip would come out
    // 0.48 high, so each side is held to at least 1.
    const double scale = double(ThumbnailSide) / (p.width > p.height ? p.width : p.height);
    const int w = p.width * scale < 1 ? 1 : int(p.width * scale);
    const int h = p.height * scale < 1 ? 1 : int(p.height * scale);
    GdkPixbuf* small = gdk_pixbuf_scale_simple(full, w, h, GDK_INTERP_BILINEAR);
    // The scaled pixbuf is a separate object, so the full-size one can go. The caller owns the
    // result and must unref it.
    g_object_unref(full);
    return small;
}

// Shows the model's picture name, its verdict and the thumbnail. It runs after a fill, after a
// choice of picture, accepted or refused, and when the textures switch changes.
void ShowPicture(Dialog& d) {
    gtk_label_set_text(d.pictureName, d.model.Picture().c_str());
    const PictureVerdict verdict = d.model.JudgedPicture();
    gtk_label_set_text(d.verdict, verdict.message.c_str());
    if (GdkPixbuf* small = Thumbnail(verdict.picture)) {
        gtk_image_set_from_pixbuf(d.thumbnail, small);
        // The image widget holds its own reference, so ours is dropped here.
        g_object_unref(small);
    } else {
        gtk_image_set_from_icon_name(d.thumbnail, "image-missing", GTK_ICON_SIZE_DIALOG);
    }
    // Point the chooser at the picture when it is a file; it cannot show others.
    const std::string file = d.model.PictureFile();
    // Setting the chooser from code does not emit file-set, so this cannot call OnPictureChosen
    // again.
    if (g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR))
        gtk_file_chooser_set_filename(d.chooser, file.c_str());
    else
        gtk_file_chooser_unselect_all(d.chooser);
}

// Shows a modal box and returns once it is closed. gtk_dialog_run spins a main loop of its own, so
// the preview timers keep firing meanwhile. The texts go through "%s" so that a percent sign in a
// file name is not read as a format.
void Message(Dialog& d, GtkMessageType type, const DialogMessage& message) {
    GtkWidget* box = gtk_message_dialog_new(GTK_WINDOW(d.window), GTK_DIALOG_MODAL, type,
                                            GTK_BUTTONS_CLOSE, "%s", message.text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), message.title);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(box), "%s", message.detail.c_str());
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
}

// ---- preview -----------------------------------------------------------------

const SettingsRecord& Current(Dialog& d, bool commitTyping);

// Runs once, when the controls have settled, and hands the model's values and the X window to the
// preview.
gboolean RestartPreview(gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    // Returning G_SOURCE_REMOVE ends this timer, so its id is forgotten first. Otherwise the next
    // SchedulePreview would try to remove a source that is already gone.
    d.restartTimer = 0;
    if (!d.previewOpen || d.ended) return G_SOURCE_REMOVE;
    GdkWindow* area = gtk_widget_get_window(d.previewArea);
    // The area has no window until it is realized. OnPreviewRealized schedules another restart at
    // that point, so giving up here loses nothing.
    if (area == nullptr || !GDK_IS_X11_WINDOW(area)) return G_SOURCE_REMOVE;
    std::string reason;
    if (d.preview.Restart(GDK_WINDOW_XID(area), Current(d, false), d.model.WorkingFolder(), reason))
        gtk_label_set_text(d.previewNote, PreviewShown);
    else
        gtk_label_set_text(d.previewNote, NoPreviewNote(reason).c_str());
    return G_SOURCE_REMOVE;
}

// Replaces a waiting restart with a new one, so that a burst of changes costs one restart: changes
// at 0 and 100 ms lead to a single restart at about 350 ms. Fill calls this itself after clearing
// filling.
void SchedulePreview(Dialog& d) {
    if (d.filling || d.ended) return;
    if (d.restartTimer) g_source_remove(d.restartTimer);
    d.restartTimer = g_timeout_add(PreviewSettleMs, RestartPreview, &d);
}

// Polled every half second from main. The note it sets stays until a later restart writes another.
gboolean WatchPreview(gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    if (d.preview.EndedByItself())
        gtk_label_set_text(d.previewNote, PreviewStopped);
    return G_SOURCE_CONTINUE;
}

// Every way the dialog ends comes here: no preview is left behind.
void EndPreview(Dialog& d) {
    if (d.restartTimer) g_source_remove(d.restartTimer);
    if (d.watchTimer) g_source_remove(d.watchTimer);
    // Zeroed ids let this run twice, as it does when main calls it after EndDialog, without
    // removing a source a second time.
    d.restartTimer = d.watchTimer = 0;
    d.preview.Close();
    d.previewOpen = false;
}

// Ends the main loop, after which main returns the status. ended is set before anything is taken
// down, so that a change reported during the shutdown cannot schedule a new preview.
void EndDialog(Dialog& d, int status) {
    if (d.ended) return;
    d.ended = true;
    d.exitStatus = status;
    EndPreview(d);
    gtk_widget_hide(d.window);
    gtk_main_quit();
}

// ---- the values --------------------------------------------------------------

// The values as they stand; the fields pass each number on as it changes.
// Saving counts a number still being typed; the preview must not, since
// committing it would rewrite the field under the user's fingers.
const SettingsRecord& Current(Dialog& d, bool commitTyping) {
    // Updating a spin button parses its text and, if the number differs, emits value-changed
    // before returning. OnTickChanged and OnSpinChanged have therefore already passed it to the
    // model when the record is returned below.
    if (commitTyping) {
        gtk_spin_button_update(d.tick);
        gtk_spin_button_update(d.spin);
    }
    return d.model.Record();
}

// Shows the model's values, which Load has just replaced.
void Fill(Dialog& d) {
    // The setters below emit value-changed and toggled at once, while later widgets still show the
    // old values.
    d.filling = true;
    const SettingsRecord& r = d.model.Record();
    // The ranges take in whatever the file holds, so no value is cut short.
    gtk_spin_button_set_range(d.tick, d.model.TickFloor(), INT32_MAX);
    // The value follows the range because a spin button clamps a new value to its current limits.
    // The spin period needs no such step: its field takes every 32-bit number from the start.
    gtk_spin_button_set_value(d.tick, r.tickIntervalMs);
    gtk_spin_button_set_value(d.spin, r.spinPeriodMs);
    for (Switch s : AllSwitches) gtk_toggle_button_set_active(d.switches[SwitchIndex(s)], d.model.SwitchOn(s));
    ShowPicture(d);
    UpdateNotes(d);
    d.filling = false;
    // Must come after filling is cleared, or SchedulePreview would return without setting the
    // timer.
    SchedulePreview(d);
}

// Closes the dialog when the model reports success. On failure the dialog stays open with its
// values, so the user can try again.
void Save(Dialog& d) {
    // Called for its effect: the numbers still being typed reach the model before it saves.
    Current(d, true);
    DialogMessage failure;
    if (d.model.Save(failure))
        EndDialog(d, 0);
    else
        Message(d, GTK_MESSAGE_ERROR, failure);
}

// ---- signal handlers -----------------------------------------------------------

void OnTickChanged(GtkSpinButton* button, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    if (d.filling) return;
    // The model comes first, since the restarted preview takes its numbers from there and not from
    // the field.
    d.model.CommitTick(gtk_spin_button_get_value_as_int(button));
    UpdateNotes(d);
    SchedulePreview(d);
}

void OnSpinChanged(GtkSpinButton* button, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    if (d.filling) return;
    const int typed = gtk_spin_button_get_value_as_int(button);
    // The model may turn the typed number into another one. Writing that back runs this handler
    // again from inside the call, and the inner call updates the notes and the preview once the
    // number is accepted as it stands. That is why the outer call returns early.
    const int period = d.model.CommitSpin(typed);
    if (period != typed) {
        gtk_spin_button_set_value(button, period);  // calls back with the new value
        return;
    }
    UpdateNotes(d);
    SchedulePreview(d);
}

void OnSwitchToggled(GtkToggleButton* button, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    if (d.filling) return;
    // One handler serves all the switches, so the button is found by comparing pointers.
    for (Switch s : AllSwitches)
        if (d.switches[SwitchIndex(s)] == button) d.model.Toggle(s, gtk_toggle_button_get_active(button));
    // After Toggle, so that the model judges the picture with the new state of the textures
    // switch.
    if (button == d.switches[SwitchIndex(Switch::Textures)]) ShowPicture(d);
    SchedulePreview(d);
}

void OnPictureChosen(GtkFileChooserButton*, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    // A newly allocated string that must be freed, or null when the chooser has no local file
    // selected.
    gchar* file = gtk_file_chooser_get_filename(d.chooser);
    if (file == nullptr) return;
    DialogMessage refusal;
    const bool chosen = d.model.ChoosePicture(file, refusal);
    g_free(file);
    if (!chosen) {
        Message(d, GTK_MESSAGE_WARNING, refusal);
        // The chooser already displays the refused file, so it is set back to the picture the
        // model still holds.
        ShowPicture(d);
        return;
    }
    ShowPicture(d);
    SchedulePreview(d);
}

void OnDefaults(GtkButton*, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    // A default-constructed record holds the defaults, such as 50 ms between moves and a spin
    // period of 25 ms. Fill then shows them and schedules one restart for the whole set.
    d.model.Load(SettingsRecord());
    Fill(d);
}
void OnSave(GtkButton*, gpointer data) { Save(*static_cast<Dialog*>(data)); }
void OnCancel(GtkButton*, gpointer data) { EndDialog(*static_cast<Dialog*>(data), 0); }

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    EndDialog(*static_cast<Dialog*>(data), 0);
    // TRUE stops GTK from destroying the window. EndDialog has hidden it, and the widget pointers
    // stay valid while main finishes.
    return TRUE;
}

// A button pressed from the keyboard (its mnemonic, or the space bar on it)
// is shown pressed and clicks a quarter of a second later. Escape or Ctrl+S
// typed meanwhile must act after that click, in the order the keys came:
// Defaults and then Ctrl+S saves the defaults.
void OnPressedByKey(GtkButton* button, gpointer data) { static_cast<Dialog*>(data)->pressedByKey.insert(button); }
// Mouse clicks come here too. Their buttons were not in the set, and erasing an absent entry does
// nothing.
void OnClickCame(GtkButton* button, gpointer data) { static_cast<Dialog*>(data)->pressedByKey.erase(button); }

void FinishKeyboardClicks(Dialog& d) {
    // A press that GTK abandons never clicks: wait no longer than this.
    const gint64 deadline = g_get_monotonic_time() + G_TIME_SPAN_SECOND;
    // Runs the main loop by hand until the waiting clicks have arrived. An iteration that
    // dispatched nothing is followed by a 2 ms sleep, which keeps the wait from using a whole
    // processor. One of the clicks may be Cancel or Save, hence the check of ended.
    while (!d.pressedByKey.empty() && !d.ended && g_get_monotonic_time() < deadline)
        if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
    // Abandoned presses are dropped, or the next Escape or Ctrl+S would wait out the full second
    // again.
    d.pressedByKey.clear();
}

// Sees keys before the focused widget does, as it is connected to the window. FALSE passes a key
// on and TRUE consumes it.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    // The mask leaves out Caps Lock and Num Lock, so Ctrl+S works with either on. Caps Lock turns
    // the key into a capital S, which is why both letters are accepted below; with Ctrl+Shift+S
    // the Shift bit remains and the key is passed on.
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const bool escape = event->keyval == GDK_KEY_Escape && modifiers == 0;
    const bool save = (event->keyval == GDK_KEY_s || event->keyval == GDK_KEY_S) && modifiers == GDK_CONTROL_MASK;
    if (!escape && !save) return FALSE;
    FinishKeyboardClicks(d);
    // A click that was waited for may have closed the dialog, and then this key must not act as
    // well.
    if (d.ended) return TRUE;
    if (escape)
        EndDialog(d, 0);
    else
        Save(d);
    return TRUE;
}

// A signal ends the dialog like Cancel, and then the process as that signal
// would have.
gboolean OnTerminate(gpointer data) {
    // GLib calls this from the main loop and not inside the signal handler, so ordinary calls are
    // allowed. Death by a signal skips the atexit handlers, so the preview has to be ended here.
    // With the default action restored, raise lets the parent process see which signal ended this
    // one.
    const int signalNumber = GPOINTER_TO_INT(data);
    if (theDialog) EndPreview(*theDialog);
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    return G_SOURCE_REMOVE;
}

// The handler that was in place before main installed OnDisplayLost, which passes the call on to
// it.
XIOErrorHandler previousIoErrorHandler = nullptr;

// Xlib calls this when the connection is gone. It closes the preview and leaves the widgets alone,
// since they can no longer reach the server.
int OnDisplayLost(Display* display) {
    if (theDialog) theDialog->preview.Close();
    return previousIoErrorHandler ? previousIoErrorHandler(display) : 1;
}

void OnPreviewRealized(GtkWidget* area, gpointer data) {
    Dialog& d = *static_cast<Dialog*>(data);
    // The saver's window becomes a child of this one, so it must be a real X window.
    gdk_window_ensure_native(gtk_widget_get_window(area));
    // main fills the dialog before showing it, so a restart may be waiting already. Scheduling
    // again makes the delay count from the moment the window exists.
    SchedulePreview(d);
}

// Paints the area black, which is what shows while no saver window covers it.
gboolean OnPreviewDraw(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    return FALSE;
}

// ---- layout --------------------------------------------------------------------

GtkWidget* Label(const char* text, GtkWidget* mnemonicTarget = nullptr) {
    // With a target, the underscore in the text marks the Alt key letter, and that key then goes
    // to the target field.
    GtkWidget* label = mnemonicTarget ? gtk_label_new_with_mnemonic(text) : gtk_label_new(text);
    if (mnemonicTarget) gtk_label_set_mnemonic_widget(GTK_LABEL(label), mnemonicTarget);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    return label;
}

GtkLabel* Note() {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_style_context_add_class(gtk_widget_get_style_context(label), "dim-label");
    return GTK_LABEL(label);
}

// A whole-number field that refuses other characters, with steps of 1 and pages of 10. Its 11
// characters fit the longest 32-bit number, -2147483648.
GtkSpinButton* NumberField(double low, double high) {
    GtkWidget* field = gtk_spin_button_new_with_range(low, high, 1);
    gtk_spin_button_set_digits(GTK_SPIN_BUTTON(field), 0);
    gtk_spin_button_set_numeric(GTK_SPIN_BUTTON(field), TRUE);
    gtk_spin_button_set_increments(GTK_SPIN_BUTTON(field), 1, 10);
    gtk_entry_set_width_chars(GTK_ENTRY(field), 11);
    return GTK_SPIN_BUTTON(field);
}

// Creates the widgets and connects them, but sets no settings values: Fill does that, so Build
// must run first. The grid has three columns for label, field and note, and the last cell of a row
// advances the row counter.
void Build(Dialog& d) {
    d.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(d.window), DialogTitle);
    gtk_window_set_resizable(GTK_WINDOW(d.window), FALSE);
    gtk_container_set_border_width(GTK_CONTAINER(d.window), 12);

    GtkWidget* grid = gtk_grid_new();
    gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
    gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
    int row = 0;

    // A provisional lower limit, which Fill replaces with the model's TickFloor.
    d.tick = NumberField(0, INT32_MAX);
    d.tickNote = Note();
    // Room for the longest note, so the window keeps its size as values change.
    gtk_label_set_width_chars(d.tickNote, 34);
    gtk_grid_attach(GTK_GRID(grid), Label("_Pause between moves (ms):", GTK_WIDGET(d.tick)), 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(d.tick), 1, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(d.tickNote), 2, row++, 1, 1);

    d.spin = NumberField(INT32_MIN, INT32_MAX);
    d.spinNote = Note();
    gtk_widget_set_tooltip_text(GTK_WIDGET(d.spin),
                                "Milliseconds between two spin steps; a negative period spins backward");
    gtk_widget_set_tooltip_text(GTK_WIDGET(d.tick), "Milliseconds between two moves of the autoplayer");
    gtk_label_set_width_chars(d.spinNote, 34);
    gtk_grid_attach(GTK_GRID(grid), Label("Spin p_eriod (ms):", GTK_WIDGET(d.spin)),
                    0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(d.spin), 1, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(d.spinNote), 2, row++, 1, 1);

    // Must follow the order of SwitchIndex. Fill and OnSwitchToggled find a switch by that index,
    // so a label out of place would name the wrong setting.
    const char* switchLabels[SwitchCount] = {"Show the _grid lines", "Spin about _x", "Spin about _y",
                                             "Spin about _z", "_Textures on settled blocks"};
    for (int i = 0; i < SwitchCount; ++i) {
        d.switches[i] = GTK_TOGGLE_BUTTON(gtk_check_button_new_with_mnemonic(switchLabels[i]));
        gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(d.switches[i]), 0, row++, 3, 1);
    }

    GtkWidget* chooser = gtk_file_chooser_button_new(ChooserTitle, GTK_FILE_CHOOSER_ACTION_OPEN);
    d.chooser = GTK_FILE_CHOOSER(chooser);
    GtkFileFilter* jpeg = gtk_file_filter_new();
    gtk_file_filter_set_name(jpeg, "JPEG pictures");
    gtk_file_filter_add_mime_type(jpeg, "image/jpeg");
    // A file is listed when its type or one of the patterns matches. Patterns are case-sensitive,
    // hence both spellings.
    for (const char* pattern : {"*.jpg", "*.JPG", "*.jpeg", "*.JPEG", "*.jpe", "*.JPE", "*.jfif", "*.JFIF"})
        gtk_file_filter_add_pattern(jpeg, pattern);
    gtk_file_chooser_add_filter(d.chooser, jpeg);
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "All files");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(d.chooser, all);
    gtk_file_chooser_set_filter(d.chooser, jpeg);
    gtk_file_chooser_set_current_folder(d.chooser, d.model.WorkingFolder().c_str());
    gtk_grid_attach(GTK_GRID(grid), Label("P_icture:", chooser), 0, row, 1, 1);
    gtk_grid_attach(GTK_GRID(grid), chooser, 1, row++, 2, 1);

    GtkWidget* pictureBox = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
    d.thumbnail = GTK_IMAGE(gtk_image_new());
    gtk_widget_set_size_request(GTK_WIDGET(d.thumbnail), ThumbnailSide, ThumbnailSide);
    GtkWidget* pictureText = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    d.pictureName = Note();
    gtk_label_set_selectable(d.pictureName, TRUE);
    // Cutting in the middle keeps the start and the ending of a long name visible.
    gtk_label_set_ellipsize(d.pictureName, PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(d.pictureName, 40);
    d.verdict = Note();
    gtk_label_set_line_wrap(d.verdict, TRUE);
    gtk_label_set_max_width_chars(d.verdict, 40);
    gtk_box_pack_start(GTK_BOX(pictureText), GTK_WIDGET(d.pictureName), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(pictureText), GTK_WIDGET(d.verdict), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(pictureBox), GTK_WIDGET(d.thumbnail), FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(pictureBox), pictureText, TRUE, TRUE, 0);
    gtk_grid_attach(GTK_GRID(grid), pictureBox, 0, row++, 3, 1);
    // The file Save writes, which the saver reads.
    GtkLabel* settingsFile = Note();
    gtk_label_set_text(settingsFile, d.model.SettingsFileLine().c_str());
    gtk_label_set_ellipsize(settingsFile, PANGO_ELLIPSIZE_MIDDLE);
    gtk_label_set_max_width_chars(settingsFile, 50);
    gtk_grid_attach(GTK_GRID(grid), GTK_WIDGET(settingsFile), 0, row++, 3, 1);

    // The preview: a plain X window that the saver draws into.
    GtkWidget* previewBox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 6);
    d.previewNote = Note();
    gtk_label_set_line_wrap(d.previewNote, TRUE);
    gtk_label_set_max_width_chars(d.previewNote, 36);
    GtkWidget* frame = gtk_frame_new(nullptr);
    d.previewArea = gtk_drawing_area_new();
    gtk_widget_set_size_request(d.previewArea, PreviewWidth, PreviewHeight);
    gtk_container_add(GTK_CONTAINER(frame), d.previewArea);
    gtk_box_pack_start(GTK_BOX(previewBox), frame, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(previewBox), GTK_WIDGET(d.previewNote), FALSE, FALSE, 0);

    GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
    gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_END);
    gtk_box_set_spacing(GTK_BOX(buttons), 6);
    GtkWidget* defaults = gtk_button_new_with_mnemonic("_Defaults");
    GtkWidget* cancel = gtk_button_new_with_mnemonic("_Cancel");
    GtkWidget* save = gtk_button_new_with_mnemonic("_Save");
    gtk_container_add(GTK_CONTAINER(buttons), defaults);
    // A secondary child is placed at the opposite end of the row, which keeps Defaults apart from
    // Cancel and Save.
    gtk_button_box_set_child_secondary(GTK_BUTTON_BOX(buttons), defaults, TRUE);
    gtk_container_add(GTK_CONTAINER(buttons), cancel);
    gtk_container_add(GTK_CONTAINER(buttons), save);

    GtkWidget* top = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 18);
    gtk_box_pack_start(GTK_BOX(top), grid, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(top), previewBox, FALSE, FALSE, 0);
    GtkWidget* all_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 18);
    gtk_box_pack_start(GTK_BOX(all_), top, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(all_), buttons, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(d.window), all_);

    // Connected after the widgets are set up, so that building them calls no handler.
    g_signal_connect(d.tick, "value-changed", G_CALLBACK(OnTickChanged), &d);
    g_signal_connect(d.spin, "value-changed", G_CALLBACK(OnSpinChanged), &d);
    for (GtkToggleButton* button : d.switches)
        g_signal_connect(button, "toggled", G_CALLBACK(OnSwitchToggled), &d);
    g_signal_connect(chooser, "file-set", G_CALLBACK(OnPictureChosen), &d);
    g_signal_connect(defaults, "clicked", G_CALLBACK(OnDefaults), &d);
    g_signal_connect(cancel, "clicked", G_CALLBACK(OnCancel), &d);
    g_signal_connect(save, "clicked", G_CALLBACK(OnSave), &d);
    std::vector<GtkWidget*> pressable = {defaults, cancel, save};
    for (GtkToggleButton* button : d.switches) pressable.push_back(GTK_WIDGET(button));
    for (GtkWidget* button : pressable) {
        g_signal_connect(button, "activate", G_CALLBACK(OnPressedByKey), &d);
        // GObject runs handlers in the order they were connected. This one comes after OnDefaults,
        // OnCancel and OnSave, so a button leaves pressedByKey when its action is done and not
        // before.
        g_signal_connect(button, "clicked", G_CALLBACK(OnClickCame), &d);
    }
    g_signal_connect(d.window, "delete-event", G_CALLBACK(OnDelete), &d);
    g_signal_connect(d.window, "key-press-event", G_CALLBACK(OnKey), &d);
    g_signal_connect(d.previewArea, "realize", G_CALLBACK(OnPreviewRealized), &d);
    g_signal_connect(d.previewArea, "draw", G_CALLBACK(OnPreviewDraw), nullptr);
}

}  // namespace

// Sets up the cleanup, builds and fills the dialog, and runs the main loop until EndDialog quits
// it.
int main(int argc, char** argv) {
    // The preview embeds an X window, which only the X11 backend can hold.
    gdk_set_allowed_backends("x11");
    // Unlike gtk_init, this returns when no display can be opened, which leaves room for a message
    // of our own.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "%s\n", NoDisplayMessage(g_getenv("DISPLAY")).c_str());
        return 1;
    }

    // The dialog writes the settings file and nothing else, not even the
    // desktop's list of recently used files.
    g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);

    // Comes before the folder is read, because the dialog takes the current directory as its
    // working folder.
    EnterSettingsFolder();
    gchar* folder = g_get_current_dir();
    Dialog d(folder);
    g_free(folder);
    theDialog = &d;

    InstallCrashCleanup();
    // Covers a call to exit while the main loop is running; the dialog still exists then, as exit
    // does not unwind main's stack.
    std::atexit([] {
        if (theDialog) theDialog->preview.Close();
    });
    // When the X server goes away GDK ends the process at once, past atexit.
    previousIoErrorHandler = XSetIOErrorHandler(OnDisplayLost);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(s, OnTerminate, GINT_TO_POINTER(s));

    Build(d);
    std::string reason;
    // Opened before the main loop runs, so that the first RestartPreview finds previewOpen
    // settled. A failure does not end the program: the settings can be edited without a preview,
    // and the note gives the reason.
    d.previewOpen = d.preview.Open(reason);
    d.model.LoadFile();
    Fill(d);
    gtk_label_set_text(d.previewNote, d.previewOpen ? PreviewShown : NoPreviewNote(reason).c_str());
    gtk_widget_show_all(d.window);
    d.watchTimer = g_timeout_add(500, WatchPreview, &d);
    gtk_main();
    EndPreview(d);
    // The exit handler runs after main has returned and d is gone, so it must find null here.
    theDialog = nullptr;
    return d.exitStatus;
}
