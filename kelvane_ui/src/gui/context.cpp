/*
 * Runs GUI frames on a Dear ImGui context and turns each into meshes, texture changes, a cursor
 * and copied text. A frame draws fonts if needed, takes the library lock, feeds the input, decides
 * which layer or area gets the pointer, runs the caller's function and collects what was drawn.
 * Pointer routing works from the rectangles and areas the previous frame recorded, since those of
 * the current frame are not laid out yet. The remaining methods read or change the state that the
 * frames share: focus, taken keys, popups, clipboard text, textures and fonts.
 */
#include "gui/field_characters.hpp"
#include "gui/glyph_atlas.hpp"
#include "gui/impl.hpp"

#include "kelvane_ui/theme/active.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <exception>
#include <iostream>

namespace kelvane_ui::gui {

// Needs the library lock and this context made current, because it works on the current context's
// font atlas. Both callers here open an ImGuiScope first.
void install_atlas(Context::Impl& im, const GlyphAtlas& drawn, ColorImage image, float ppp,
                   TextureStore& store);
void feed_input(Context::Impl& im, const RawInput& raw, double now, Vec2 screen);
bool close_popups_for_input(Context::Impl& im);
void hide_escape(Context::Impl& im);

namespace {

// The library reads the clipboard only when it pastes: it gets the text of
// the paste event it is handling, never the system clipboard itself. Its
// one-line fields would drop tabs and line breaks and glue the words around
// them together: they get spaces.
const char* get_clipboard(void* user) {
    auto& paste = static_cast<Context::Impl*>(user)->paste_text;
    // With no paste being handled the library gets an empty string, so a paste it starts by itself
    // inserts nothing.
    if (!paste)
        return "";
    // The stored text itself is rewritten, so the returned pointer stays valid after this function
    // ends. Reading twice does no harm: the first pass leaves no tab or line break for a second to
    // change.
    if ((GImGui->InputTextState.Flags & ImGuiInputTextFlags_Multiline) == 0)
        *paste = line_characters(*paste);
    return paste->c_str();
}

void set_clipboard(void* user, const char* text) {
    // A null text still counts as a copy, of an empty string; Context::run hands it out once and
    // then forgets it.
    static_cast<Context::Impl*>(user)->copied = std::string(text != nullptr ? text : "");
}

// Has the signature of the library's log callback. The message is dropped: one call is enough to
// tell that something had to be closed.
void note_recovery(void* recovered, const char*, ...) {
    *static_cast<bool*>(recovered) = true;
}

CursorIcon cursor_of(ImGuiMouseCursor c) {
    switch (c) {
    case ImGuiMouseCursor_None:
        return CursorIcon::none_shown;
    case ImGuiMouseCursor_TextInput:
        return CursorIcon::text;
    case ImGuiMouseCursor_ResizeAll:
        return CursorIcon::resize_all;
    case ImGuiMouseCursor_ResizeNS:
        return CursorIcon::resize_vertical;
    case ImGuiMouseCursor_ResizeEW:
        return CursorIcon::resize_horizontal;
    case ImGuiMouseCursor_ResizeNESW:
        return CursorIcon::resize_nesw;
    case ImGuiMouseCursor_ResizeNWSE:
        return CursorIcon::resize_nwse;
    case ImGuiMouseCursor_Hand:
        return CursorIcon::pointing_hand;
    case ImGuiMouseCursor_NotAllowed:
        return CursorIcon::not_allowed;
    default:
        return CursorIcon::standard;
    }
}

float sane(float v, float lo, float hi, float fallback) {
    // Tested before the clamp because NaN would pass through std::clamp unchanged. A scale of 0
    // with limits 0.25 and 8 gives 0.25, while NaN or infinity gives the fallback.
    if (!std::isfinite(v))
        return fallback;
    return std::clamp(v, lo, hi);
}

// The topmost area that put an interactive rectangle or a blocked area under
// the point last frame.
std::optional<Id> area_at(const Context::Impl& im, Vec2 pos) {
    for (auto it = im.areas_before.rbegin(); it != im.areas_before.rend(); ++it) {
        for (const Rect& r : it->hits) {
            if (r.contains(pos))
                return it->id;
        }
    }
    return std::nullopt;
}

// The highest layer that put an interactive rectangle or a blocked area under
// the pointer last frame; areas lie on the foreground.
std::optional<Layer> layer_at(const Context::Impl& im, Vec2 pos) {
    // Areas are asked first, so an area under the point wins even over a rectangle of the tooltip
    // layer.
    if (area_at(im, pos))
        return Layer::foreground;
    for (auto it = all_layers.rbegin(); it != all_layers.rend(); ++it) {
        for (const Rect& r : im.hits_before[index_of(*it)]) {
            if (r.contains(pos))
                return *it;
        }
    }
    return std::nullopt;
}

// What takes the pointer this frame: the area under it, else the layer.
void find_pointer_target(Context::Impl& im) {
    im.pointer_area.reset();
    im.pointer_layer.reset();
    if (!im.pointer_pos)
        return;
    // At most one of the two targets is set, and none when the pointer is away or over nothing.
    // Both are cleared first so that no target of an earlier frame remains.
    im.pointer_area = area_at(im, *im.pointer_pos);
    if (!im.pointer_area)
        im.pointer_layer = layer_at(im, *im.pointer_pos);
}

// Windows of layers and areas other than the pointer's (and their child
// windows) take no pointer input this frame, so the library hovers the right
// one.
void route_pointer(Context::Impl& im) {
    // Must run before ImGui::NewFrame, which picks the hovered window and passes over those
    // flagged NoMouseInputs. The windows still carry their flags from the last frame, so the bit
    // is cleared as well as set.
    ImGuiContext& g = *GImGui;
    for (ImGuiWindow* w : g.Windows) {
        ImGuiWindow* root = w->RootWindow != nullptr ? w->RootWindow : w;
        std::optional<Layer> layer;
        for (Layer l : all_layers) {
            if (im.windows[index_of(l)] == root)
                layer = l;
        }
        bool takes = layer && im.pointer_layer == layer;
        if (!layer) {
            const auto area = std::find_if(im.areas_before.begin(), im.areas_before.end(),
                                           [&](const AreaSlot& a) { return a.window == root; });
            // A window that belongs to neither a layer nor a known area, such as a popup of the
            // library, keeps its flags.
            if (area == im.areas_before.end())
                continue;
            takes = im.pointer_area == area->id;
        }
        if (takes) {
            w->Flags &= ~ImGuiWindowFlags_NoMouseInputs;
        } else {
            w->Flags |= ImGuiWindowFlags_NoMouseInputs;
        }
    }
}

// Opens and closes each layer's window once, empty, so that all of them exist at full screen size
// before the caller draws, whichever layers it uses. Their stacking then doesn't depend on which
// is used first.
void begin_layers(Context::Impl& im, Vec2 screen) {
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1, 1));
    for (Layer l : all_layers) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        // A size of 0 would ask the library to fit the window to its content, hence at least 1 on
        // an empty screen.
        ImGui::SetNextWindowSize(ImVec2(std::max(screen.x, 1.0f), std::max(screen.y, 1.0f)));
        ImGuiWindowFlags flags = layer_window_flags();
        // Begin replaces the window's flags, so the choice made in route_pointer has to be
        // repeated here or it would be lost.
        if (im.pointer_layer != l)
            flags |= ImGuiWindowFlags_NoMouseInputs;
        ImGui::Begin(layer_window_name(l), nullptr, flags);
        im.windows[index_of(l)] = ImGui::GetCurrentWindow();
        ImGui::End();
    }
    ImGui::PopStyleVar(3);
    // Back to front: background, middle, foreground, tooltip; the library's own
    // popups stay above them.
    for (auto it = all_layers.rbegin(); it != all_layers.rend(); ++it) {
        // Each call moves a window behind all others, so the last one moved ends up rearmost.
        // Going from tooltip to background therefore leaves the background at the very back.
        ImGui::BringWindowToDisplayBack(im.windows[index_of(*it)]);
    }
}

std::vector<ClippedMesh> collect_meshes(const ImDrawData* data) {
    std::vector<ClippedMesh> out;
    if (data == nullptr || !data->Valid)
        return out;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // Skipping empty commands also guarantees that the search below sees at least one
            // index; otherwise lo would stay at its maximum.
            if (cmd.UserCallback != nullptr || cmd.ElemCount == 0)
                continue;
            ClippedMesh mesh;
            mesh.clip = {{cmd.ClipRect.x, cmd.ClipRect.y}, {cmd.ClipRect.z, cmd.ClipRect.w}};
            mesh.texture = TextureId{
                static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(cmd.TextureId))};
            // The command's own vertices, renumbered from 0.
            unsigned lo = ~0u;
            unsigned hi = 0;
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                // Indices count from the command's VtxOffset, which the library may use because
                // the constructor sets RendererHasVtxOffset.
                unsigned v = cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            // Copies the whole span from lo to hi. With VtxOffset 100 and indices 4, 6, 5 the span
            // is 104 to 106: three vertices are copied and the new indices are 0, 2, 1.
            for (unsigned v = lo; v <= hi; ++v) {
                const ImDrawVert& src = list->VtxBuffer[static_cast<int>(v)];
                mesh.vertices.push_back({{src.pos.x, src.pos.y},
                                         {src.uv.x, src.uv.y},
                                         {static_cast<std::uint8_t>(src.col >> IM_COL32_R_SHIFT),
                                          static_cast<std::uint8_t>(src.col >> IM_COL32_G_SHIFT),
                                          static_cast<std::uint8_t>(src.col >> IM_COL32_B_SHIFT),
                                          static_cast<std::uint8_t>(src.col >> IM_COL32_A_SHIFT)}});
            }
            mesh.indices.reserve(cmd.ElemCount);
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                mesh.indices.push_back(cmd.VtxOffset +
                                       list->IdxBuffer[static_cast<int>(cmd.IdxOffset + i)] - lo);
            }
            out.push_back(std::move(mesh));
        }
    }
    return out;
}

} // namespace

float library_drag_lock() {
    // The library's test is "at least", the kit's "further than".
    return std::nextafter(click_distance, FLT_MAX);
}

Context::Context() : impl_(std::make_unique<Impl>()), textures_(std::make_shared<TextureStore>()) {
    font_defs_ = FontDefinitions::library_defaults();
    visuals_ = {theme::current().is_dark(), theme::color(theme::Role::accent),
                theme::color(theme::Role::warning), theme::color(theme::Role::error)};
    // There is no context to make current yet, so the scope gets null and the new context is made
    // current by hand below.
    ImGuiScope scope(nullptr);
    impl_->imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(impl_->imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The callbacks get the Impl, not the Context, as their user pointer; it must outlive the
    // ImGui context, which the destructor ensures by destroying that context while impl_ still
    // exists.
    io.ClipboardUserData = impl_.get();
    io.GetClipboardTextFn = get_clipboard;
    io.SetClipboardTextFn = set_clipboard;
    io.ConfigInputTextCursorBlink = false;
    // A held key repeats as the window system repeats it, each repeat a press
    // reaching the frames as it came: the library repeats none by its clock.
    io.KeyRepeatDelay = FLT_MAX;
    // A press that stays within the click distance is a click on the
    // library's drag fields too; past it the drag counts from the press
    // (Ui::drag_value hands the way before on to the frame that goes past).
    io.MouseDragThreshold = library_drag_lock() / library_drag_share;
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors | ImGuiBackendFlags_RendererHasVtxOffset;
    // The map holds the kit's own key numbers, so the library's key arrays are indexed by Key.
    // Context::take_key relies on this when it uses a Key as an index.
    auto map = [&](ImGuiKey k, Key key) { io.KeyMap[k] = static_cast<int>(key); };
    map(ImGuiKey_Tab, Key::Tab);
    map(ImGuiKey_LeftArrow, Key::ArrowLeft);
    map(ImGuiKey_RightArrow, Key::ArrowRight);
    map(ImGuiKey_UpArrow, Key::ArrowUp);
    map(ImGuiKey_DownArrow, Key::ArrowDown);
    map(ImGuiKey_PageUp, Key::PageUp);
    map(ImGuiKey_PageDown, Key::PageDown);
    map(ImGuiKey_Home, Key::Home);
    map(ImGuiKey_End, Key::End);
    map(ImGuiKey_Insert, Key::Insert);
    map(ImGuiKey_Delete, Key::Delete);
    map(ImGuiKey_Backspace, Key::Backspace);
    map(ImGuiKey_Space, Key::Space);
    map(ImGuiKey_Enter, Key::Enter);
    map(ImGuiKey_Escape, Key::Escape);
    map(ImGuiKey_KeyPadEnter, Key::Enter);
    map(ImGuiKey_A, Key::A);
    map(ImGuiKey_C, Key::C);
    map(ImGuiKey_V, Key::V);
    map(ImGuiKey_X, Key::X);
    map(ImGuiKey_Y, Key::Y);
    map(ImGuiKey_Z, Key::Z);
}

Context::~Context() {
    ImGuiScope scope(impl_->imgui);
    ImGui::DestroyContext(impl_->imgui);
    ImGui::SetCurrentContext(nullptr);
}

// The steps depend on their order: fonts, time, sizes and input must be set before NewFrame, and
// the pointer's target before that too. Whatever the caller's function does, the frame is ended
// and rendered. A nested call returns an empty output and leaves the running frame alone.
FullOutput Context::run(const RawInput& raw, const std::function<void(Context&)>& ui) {
    Impl& im = *impl_;
    FullOutput out;
    if (im.in_frame) {
        std::cerr << "Warning: a GUI frame was started inside a frame of the same context\n";
        return out;
    }
    const float ppp = sane(raw.pixels_per_point, 0.25f, 8.0f, 1.0f);
    // Fonts are drawn before the library's lock is taken, so that frames of
    // other contexts go on meanwhile; only handing them over holds it.
    std::shared_ptr<const GlyphAtlas> fonts;
    ColorImage atlas_image;
    // The scale is compared exactly: any change of it redraws the glyphs, as does a set_fonts call
    // since the last bake.
    if (im.fonts_dirty || ppp != im.baked_ppp) {
        fonts = glyph_atlas(font_defs_, ppp);
        // A copy is needed because the atlas is shared and constant, while install_atlas writes
        // the library's marks into the picture.
        atlas_image = fonts->image;
    }
    ImGuiScope scope(im.imgui);
    ImGuiIO& io = ImGui::GetIO();

    double now = raw.time.value_or(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - im.born).count());
    // An unusable time counts as no time passed; the step then becomes the smallest allowed one
    // below.
    if (!std::isfinite(now))
        now = im.input.time;
    // Taken before feed_input receives the new time. The first frame has no predecessor and is
    // given a sixtieth of a second.
    float dt = im.frames == 0 ? 1.0f / 60 : static_cast<float>(now - im.input.time);
    // Keeps the step positive, as the library expects. A clock that stands still or runs backwards
    // gives 0.00001 s, and a pause of 10 s counts as 1 s.
    io.DeltaTime = sane(dt, 1e-5f, 1.0f, 1.0f / 60);
    Vec2 screen{sane(raw.screen_size.x, 0, 1e5f, 0), sane(raw.screen_size.y, 0, 1e5f, 0)};
    io.DisplaySize = to_imgui(screen);
    io.DisplayFramebufferScale = ImVec2(ppp, ppp);
    // Has to happen before NewFrame, which needs a finished atlas and starts the frame with its
    // default font.
    if (fonts)
        install_atlas(im, *fonts, std::move(atlas_image), ppp, *textures_);

    im.input.screen_rect = {{0, 0}, screen};
    im.input.pixels_per_point = ppp;
    feed_input(im, raw, now, screen);
    im.input.stable_dt = io.DeltaTime;
    const bool escape_taken = close_popups_for_input(im);

    // Comes after the input is fed, so it sees this frame's pointer, and before route_pointer,
    // which reads the target found here.
    find_pointer_target(im);
    route_pointer(im);
    im.areas.clear();
    im.cursor.reset();
    im.focus_seen = false;
    im.focus_pressed = false;
    for (auto& h : im.hits)
        h.clear();

    ImGui::NewFrame();
    if (raw.ending) {
        // The field that was active the frame before reads as deactivated.
        ImGui::ClearActiveID();
        im.focused.reset();
        im.focus_locked = false;
    }
    if (escape_taken)
        hide_escape(im);
    begin_layers(im, screen);
    im.in_frame = true;
    // An exception must not leave this function between NewFrame and Render, or the library would
    // be stuck inside a frame and in_frame would stay set. What was drawn before the failure is
    // still shown.
    try {
        ui(*this);
    } catch (const std::exception& e) {
        std::cerr << "Warning: a GUI frame failed: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "Warning: a GUI frame failed\n";
    }
    bool recovered = false;
    // Closes windows and pops stacks left open by an exception or an unbalanced caller, before
    // Render ends the frame and checks them.
    ImGui::ErrorCheckEndFrameRecover(note_recovery, &recovered);
    if (recovered)
        std::cerr << "Warning: a GUI frame left scopes open; they were closed\n";
    im.in_frame = false;
    order_windows(im);

    // A focus whose widget was not shown, or that lost a press to something
    // else, ends.
    bool pressed = false;
    for (bool p : im.input.pointer.pressed)
        pressed = pressed || p;
    // Example: a press on an empty spot sets pressed but not focus_pressed, so the focus ends even
    // though its widget was shown.
    if (im.focused && (!im.focus_seen || (pressed && !im.focus_pressed))) {
        im.focused.reset();
        im.focus_locked = false;
    }

    // An icon set through set_cursor wins over the one the library chose.
    out.platform.cursor = im.cursor.value_or(cursor_of(ImGui::GetMouseCursor()));
    ImGui::Render();
    out.meshes = collect_meshes(ImGui::GetDrawData());
    out.platform.copied_text = std::exchange(im.copied, std::nullopt);
    out.textures = textures_->take_delta();
    out.pixels_per_point = ppp;
    // These become the rectangles and areas that the next frame's pointer is tested against, and
    // that layer_at answers from between frames.
    im.hits_before = im.hits;
    im.areas_before = std::move(im.areas);
    im.areas.clear();
    ++im.frames;

    // Input held back for a later frame needs that frame to come, so it is requested before the
    // repaint time is taken.
    if (!im.queued.empty() || !im.release_next.empty())
        request_repaint();
    out.repaint_after = repaint_->take();
    return out;
}

bool Context::has_queued_input() const {
    return !impl_->queued.empty() || !impl_->release_next.empty();
}

const InputState& Context::input() const {
    return impl_->input;
}
// Removes every press of the key whose modifiers match exactly, repeats included, so widgets asked
// later don't see it. Releases stay in the list.
bool Context::take_key(Key k, Modifiers m) {
    bool taken = false;
    std::erase_if(impl_->input.events, [&](const Event& e) {
        const auto* key = std::get_if<event::KeyEvent>(&e);
        const bool match = key && key->pressed && key->key == k && key->modifiers == m;
        taken = taken || match;
        return match;
    });
    const auto i = static_cast<std::size_t>(k);
    if (taken && impl_->in_frame && i < std::size(ImGui::GetIO().KeysDownDuration)) {
        // Held "forever": neither a press nor a repeat until it is let go.
        ImGui::GetIO().KeysDownDuration[i] = FLT_MAX;
    }
    return taken;
}

InputState& Context::input_mut() {
    return impl_->input;
}
Rect Context::screen_rect() const {
    return impl_->input.screen_rect;
}
float Context::pixels_per_point() const {
    return impl_->input.pixels_per_point;
}

std::uint64_t Context::pass() const {
    return impl_->frames;
}

Ui Context::layer_ui(Layer layer) {
    return Ui(*this, layer, screen_rect(), screen_rect(), impl_->windows[index_of(layer)]);
}

void Context::bake_outside_frames() {
    Impl& im = *impl_;
    // Inside a frame the fonts in use must not be replaced, so fonts set there wait for the next
    // frame or the next measurement outside one.
    if (im.in_frame || !(im.fonts_dirty || im.baked_ppp == 0))
        return;
    // Before the first bake there is no baked scale, so the input's is used; a first frame with
    // another scale bakes again.
    const float ppp = im.baked_ppp > 0 ? im.baked_ppp : im.input.pixels_per_point;
    const std::shared_ptr<const GlyphAtlas> fonts = glyph_atlas(font_defs_, ppp);
    ColorImage image = fonts->image;
    ImGuiScope scope(im.imgui);
    install_atlas(im, *fonts, std::move(image), ppp, *textures_);
}

Vec2 Context::text_size(std::string_view text, FontId font) {
    Impl& im = *impl_;
    // Comes before the font lookup, since baking replaces the fonts that nearest chooses from.
    // This lets text be measured before the first frame.
    bake_outside_frames();
    ImGuiScope scope(im.imgui);
    const BakedFont* f = im.nearest(font.family, font.size);
    // Written as a negated comparison so that NaN is refused too. FontScope has the same test, so
    // sizes that measure as nothing are also never pushed.
    if (f == nullptr || f->font == nullptr || !(font.size > 0) || !std::isfinite(font.size))
        return {0, 0};
    std::string shown = displayable(text);
    // No width limit and a wrap width of 0: only line breaks in the text start new lines.
    ImVec2 s = f->font->CalcTextSizeA(f->library_size(font.size), FLT_MAX, 0, shown.data(),
                                      shown.data() + shown.size());
    return {s.x, s.y};
}

std::optional<Layer> Context::layer_at(Vec2 pos) const {
    // The qualifier reaches the free function; the bare name would find this method.
    return gui::layer_at(*impl_, pos);
}

bool Context::wants_pointer_input() const {
    return impl_->pointer_layer.has_value() || impl_->pointer_area.has_value() ||
           impl_->press.has_value();
}

void Context::request_focus(Id id) {
    impl_->focused = id;
    impl_->focus_locked = false;
    // Counts as seen, so a focus requested after its widget was drawn survives the end of this
    // frame. From the next frame on the widget has to be shown again. A press in this frame still
    // ends the focus unless focus_pressed is set.
    impl_->focus_seen = true;
}

void Context::surrender_focus(Id id) {
    // Only the holder can give up the focus, so a late call with an old id doesn't take it from
    // another widget.
    if (impl_->focused == id) {
        impl_->focused.reset();
        impl_->focus_locked = false;
    }
}

bool Context::has_focus(Id id) const {
    return impl_->focused == id;
}
std::optional<Id> Context::focused() const {
    return impl_->focused;
}

void Context::set_focus_lock(Id id, bool locked) {
    if (impl_->focused == id)
        impl_->focus_locked = locked;
}

void Context::close_popups() {
    if (!impl_->in_frame)
        return;
    ImGuiScope scope(impl_->imgui);
    // The library asserts that the level to close lies within the stack, so an empty stack must
    // not be passed on.
    if (GImGui->OpenPopupStack.Size > 0)
        ImGui::ClosePopupToLevel(0, true);
}

bool Context::wants_keyboard_input() const {
    if (impl_->focused || impl_->keys_to_field)
        return true;
    ImGuiScope scope(impl_->imgui);
    const ImGuiContext& g = *GImGui;
    // The text state keeps the id of the last field edited, so it counts only while that field is
    // active. The test against 0 rules out a match when both are unset.
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

void Context::claim_keyboard() {
    impl_->keyboard_claimed = true;
}

void Context::copy_text(std::string text) {
    impl_->copied = std::move(text);
}
void Context::set_cursor(CursorIcon icon) {
    impl_->cursor = icon;
}

TextureHandle Context::load_texture(std::string name, ColorImage image, TextureOptions options) {
    // A picture whose pixel count doesn't fit its size is replaced by an empty one, so the caller
    // still gets a handle.
    if (image.pixels.size() != image.width * image.height)
        image = ColorImage();
    return TextureHandle(textures_, textures_->alloc(std::move(name), std::move(image), options));
}

void Context::set_fonts(FontDefinitions defs) {
    // Only marks the fonts as changed; the next frame, or a text_size call outside frames, draws
    // them.
    font_defs_ = std::move(defs);
    impl_->fonts_dirty = true;
}

} // namespace kelvane_ui::gui
