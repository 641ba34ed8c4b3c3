# The plug-in framework compiled once into one static library, `kel_juce`, that
# every JUCE-using target links. Each JUCE module is an interface library that
# adds its sources to whoever links it; linking them privately here compiles
# them exactly once, and the include paths and settings are passed on publicly.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

set(KEL_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_gui_extra juce_audio_basics juce_audio_devices juce_audio_formats
  juce_audio_processors juce_audio_utils juce_opengl)

# A module compiled from a copy in the build tree, all of it but the files
# named, which kel_juce_write then writes patched; kel_juce_module is the
# module's own folder, for reading those files.
function(kel_juce_copy module)
  get_target_property(sources juce::${module} INTERFACE_SOURCES)
  set(main ${sources})
  list(FILTER main INCLUDE REGEX "/${module}\\.cpp$")
  list(FILTER sources EXCLUDE REGEX "/${module}\\.cpp$")
  get_filename_component(folder ${main} DIRECTORY)
  set(copy ${CMAKE_BINARY_DIR}/juce_patched/${module})
  set(patched)
  foreach(file ${ARGN})
    list(APPEND patched PATTERN ${file} EXCLUDE)
  endforeach()
  file(COPY ${folder}/ DESTINATION ${copy} ${patched})
  set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${sources} ${copy}/${module}.cpp)
  set(kel_juce_module ${folder} PARENT_SCOPE)
endfunction()
# One edit of the text in `var`, which must find what it replaces. (The
# framework's sources have CRLF line ends, which file(READ) drops.)
function(kel_juce_edit var from to)
  string(FIND "${${var}}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "JUCE's source changed; its patch no longer applies: ${from}")
  endif()
  string(REPLACE "${from}" "${to}" text "${${var}}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()
# Written only when it changed, so that the module is not compiled again.
function(kel_juce_write module file text)
  set(copy ${CMAKE_BINARY_DIR}/juce_patched/${module})
  file(WRITE ${copy}/patched.tmp "${text}")
  file(COPY_FILE ${copy}/patched.tmp ${copy}/${file} ONLY_IF_DIFFERENT)
endfunction()

# JUCE 7.0.5 never frees the X visual it looks up when it attaches a GL
# context, so every editor opened leaks one. The GL module is compiled from a
# copy whose native header hands that visual to XFree; nothing else differs.
get_target_property(kel_gl_sources juce::juce_opengl INTERFACE_SOURCES)
list(FILTER kel_gl_sources INCLUDE REGEX "/juce_opengl\\.cpp$")
get_filename_component(kel_gl_module ${kel_gl_sources} DIRECTORY)
set(kel_gl_copy ${CMAKE_BINARY_DIR}/juce_patched/juce_opengl)
set(kel_gl_native native/juce_OpenGL_linux_X11.h)
set(kel_gl_context opengl/juce_OpenGLContext.cpp)
file(COPY ${kel_gl_module}/ DESTINATION ${kel_gl_copy} PATTERN ${kel_gl_native} EXCLUDE
  PATTERN juce_OpenGLContext.cpp EXCLUDE)
file(READ ${kel_gl_module}/${kel_gl_native} kel_gl_text)
set(kel_gl_from "auto visual = glXGetVisualFromFBConfig (display, *bestConfig);")
kel_juce_edit(kel_gl_text "${kel_gl_from}"
  "auto visual = makeXFreePtr (glXGetVisualFromFBConfig (display, *bestConfig));")
# The context's requests on its window inside the editor's meet a window gone
# quietly, as the window code's do (gui_host/editor/x_requests.hpp): a host
# may destroy the window the editor lies in while the render thread draws.
set(kel_gl_text "#include \"${PROJECT_SOURCE_DIR}/gui_host/include/gui_host/editor/x_requests.hpp\"\n${kel_gl_text}")
kel_juce_edit(kel_gl_text
  "                XWindowSystemUtilities::ScopedXLock xLock;

                X11Symbols::getInstance()->xUnmapWindow (display, embeddedWindow);"
  "                XWindowSystemUtilities::ScopedXLock xLock;
                const gui_host::editor::XWindowRequests windowRequests (display);

                X11Symbols::getInstance()->xUnmapWindow (display, embeddedWindow);")
kel_juce_edit(kel_gl_text
  "        XWindowSystemUtilities::ScopedXLock xLock;
        return renderContext != nullptr
                 && glXMakeCurrent (display, embeddedWindow, renderContext);"
  "        XWindowSystemUtilities::ScopedXLock xLock;
        const gui_host::editor::XWindowRequests windowRequests (display);
        return renderContext != nullptr
                 && glXMakeCurrent (display, embeddedWindow, renderContext);")
kel_juce_edit(kel_gl_text
  "        XWindowSystemUtilities::ScopedXLock xLock;
        glXSwapBuffers (display, embeddedWindow);"
  "        XWindowSystemUtilities::ScopedXLock xLock;
        const gui_host::editor::XWindowRequests windowRequests (display);
        glXSwapBuffers (display, embeddedWindow);")
kel_juce_edit(kel_gl_text
  "        XWindowSystemUtilities::ScopedXLock xLock;
        X11Symbols::getInstance()->xMoveResizeWindow (display, embeddedWindow,"
  "        XWindowSystemUtilities::ScopedXLock xLock;
        const gui_host::editor::XWindowRequests windowRequests (display);
        X11Symbols::getInstance()->xMoveResizeWindow (display, embeddedWindow,")
file(WRITE ${kel_gl_copy}/native.tmp "${kel_gl_text}")
file(COPY_FILE ${kel_gl_copy}/native.tmp ${kel_gl_copy}/${kel_gl_native} ONLY_IF_DIFFERENT)
# Each frame of the render thread, from the context's activation to its
# release, runs through the gate the window glue sets
# (gui_host/editor/gl_frames.hpp): one piece of work of the process's end, so
# that the GL library's clean-up at the end never meets a swap under way.
file(READ ${kel_gl_module}/${kel_gl_context} kel_gl_context_text)
kel_juce_edit(kel_gl_context_text
  "    RenderStatus renderFrame (MessageManager::Lock& mmLock)
    {
"
  "    RenderStatus renderFrame (MessageManager::Lock& mmLock)
    {
        struct Frame
        {
            CachedImage& image;
            MessageManager::Lock& lock;
            RenderStatus status;
        };

        Frame frame { *this, mmLock, RenderStatus::noWork };
        gui_host::editor::run_gl_frame ([] (void* data)
        {
            auto& f = *static_cast<Frame*> (data);
            f.status = f.image.renderWholeFrame (f.lock);
        }, &frame);
        return frame.status;
    }

    RenderStatus renderWholeFrame (MessageManager::Lock& mmLock)
    {
")
set(kel_gl_context_text "#include \"${PROJECT_SOURCE_DIR}/gui_host/include/gui_host/editor/gl_frames.hpp\"\n${kel_gl_context_text}")
file(WRITE ${kel_gl_copy}/context.tmp "${kel_gl_context_text}")
file(COPY_FILE ${kel_gl_copy}/context.tmp ${kel_gl_copy}/${kel_gl_context} ONLY_IF_DIFFERENT)
set_property(TARGET juce_opengl PROPERTY INTERFACE_SOURCES ${kel_gl_copy}/juce_opengl.cpp)

# JUCE 7.0.5's GIF decoder reads two bytes before its buffer on the first code
# of an image (and after a failed block read), which the sanitizer build
# reports whenever the dragging-hand cursor is made from its GIF. The
# graphics module is compiled from a copy whose decoder carries those bytes
# only once a block has been read, and takes a failed read as the end.
set(kel_gif image_formats/juce_GIFLoader.cpp)
kel_juce_copy(juce_graphics ${kel_gif})
file(READ ${kel_juce_module}/${kel_gif} kel_gif_text)
kel_juce_edit(kel_gif_text
  "            buffer[0] = buffer [lastByteIndex - 2];
            buffer[1] = buffer [lastByteIndex - 1];

            const int n = readDataBlock (buffer + 2);"
  "            buffer[0] = lastByteIndex >= 2 ? buffer [lastByteIndex - 2] : 0;
            buffer[1] = lastByteIndex >= 2 ? buffer [lastByteIndex - 1] : 0;

            const int n = jmax (0, readDataBlock (buffer + 2));")
kel_juce_write(juce_graphics ${kel_gif} "${kel_gif_text}")

# JUCE 7.0.5's X11 window code tells a key repeat's release from a real one by
# peeking for a press with its time stamp among the events already read; on a
# busy machine that press is often not read yet, and a held key is let go and
# struck again. The GUI-basics module is compiled from a copy that asks the
# server for detectable key repeat (a held key's repeats come as presses
# alone), makes sure the press has arrived before peeking where the server
# can't, and keeps the key event being handled for the window glue
# (gui_host/editor/x_keys.hpp), which knows keys by their X key code.
set(kel_x11 native/x11/juce_linux_XWindowSystem.cpp)
set(kel_peer native/juce_linux_Windowing.cpp)
kel_juce_copy(juce_gui_basics ${kel_x11} ${kel_peer})
file(READ ${kel_juce_module}/${kel_x11} kel_x11_text)
set(kel_x11_header ${PROJECT_SOURCE_DIR}/gui_host/include/gui_host/editor/x_keys.hpp)
set(kel_x11_queue_header ${PROJECT_SOURCE_DIR}/gui_host/include/gui_host/editor/x_queue.hpp)
set(kel_x11_background_header ${PROJECT_SOURCE_DIR}/gui_host/include/gui_host/editor/x_background.hpp)
set(kel_x11_viewable_header ${PROJECT_SOURCE_DIR}/gui_host/include/gui_host/editor/x_viewable.hpp)
set(kel_x11_hold_header ${PROJECT_SOURCE_DIR}/gui_host/include/gui_host/editor/x_hold.hpp)
set(kel_x11_requests_header ${PROJECT_SOURCE_DIR}/gui_host/include/gui_host/editor/x_requests.hpp)
set(kel_x11_text "#include \"${kel_x11_header}\"\n#include \"${kel_x11_queue_header}\"\n#include \"${kel_x11_background_header}\"\n#include \"${kel_x11_viewable_header}\"\n#include \"${kel_x11_hold_header}\"\n#include \"${kel_x11_requests_header}\"\n#include \"juce_events/native/juce_linux_EventLoopInternal.h\"\n${kel_x11_text}")
# The key repeat as the server can report it, and the key event being handled.
kel_juce_edit(kel_x11_text
  "//==============================================================================
bool XWindowSystem::initialiseXDisplay()
{"
  "//==============================================================================
// Whether the server sends a held key's repeats as presses alone, with one
// release when the key is let go.
static bool xKeyRepeatsDetectable = false;

// The key event the message thread is handling, for the window glue.
static const gui_host::editor::XKey* currentXKey = nullptr;

struct ScopedCurrentXKey
{
    ScopedCurrentXKey (const XKeyEvent& e, bool pressed)
        : key { (unsigned int) e.keycode, (unsigned long) e.time, pressed,
                (unsigned long) X11Symbols::getInstance()->xkbKeycodeToKeysym (e.display, (::KeyCode) e.keycode, 0, 0),
                (unsigned int) e.state },
          previous (currentXKey)
    {
        currentXKey = &key;
    }

    ~ScopedCurrentXKey() { currentXKey = previous; }

    gui_host::editor::XKey key;
    const gui_host::editor::XKey* const previous;
};

} // namespace juce

const gui_host::editor::XKey* gui_host::editor::current_x_key() noexcept
{
    return juce::currentXKey;
}

namespace juce
{

//==============================================================================
bool XWindowSystem::initialiseXDisplay()
{")
# Events another thread's calls read into the connection's queue are handed
# on by the window glue's timer, as the socket's callback would have.
kel_juce_edit(kel_x11_text
  "const gui_host::editor::XKey* gui_host::editor::current_x_key() noexcept
{
    return juce::currentXKey;
}
"
  "const gui_host::editor::XKey* gui_host::editor::current_x_key() noexcept
{
    return juce::currentXKey;
}

// The framework's X connection, when it has one.
static ::Display* kelOpenXDisplay() noexcept
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

void gui_host::editor::handle_queued_x_events() noexcept
{
    auto* display = kelOpenXDisplay();

    if (display == nullptr)
        return;

    {
        juce::XWindowSystemUtilities::ScopedXLock xLock;

        if (juce::X11Symbols::getInstance()->xEventsQueued (display, QueuedAlready) <= 0)
            return;
    }

    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));
}

void gui_host::editor::handle_sent_x_events() noexcept
{
    if (auto* display = kelOpenXDisplay())
    {
        // The round trip reads every event sent before it into the queue.
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        juce::X11Symbols::getInstance()->xSync (display, False);
    }

    gui_host::editor::handle_queued_x_events();
}

void* gui_host::editor::hold_x_connection() noexcept
{
    auto* display = kelOpenXDisplay();

    if (display != nullptr)
        juce::X11Symbols::getInstance()->xLockDisplay (display);

    return display;
}

void gui_host::editor::let_go_x_connection (void* held) noexcept
{
    if (held != nullptr)
        juce::X11Symbols::getInstance()->xUnlockDisplay (static_cast<::Display*> (held));
}
")
# The window glue gives a window the editor's background, which the server
# paints where the framework draws nothing (gui_host/editor/x_background.hpp).
kel_juce_edit(kel_x11_text
  "    gui_host::editor::handle_queued_x_events();
}
"
  "    gui_host::editor::handle_queued_x_events();
}

void gui_host::editor::show_x_background (unsigned long window, unsigned long rgb, gui_host::editor::XRect drawn) noexcept
{
    auto* display = kelOpenXDisplay();

    if (display == nullptr || window == 0)
        return;

    using SetBackground = int (*) (::Display*, ::Window, unsigned long);
    static const auto setBackground = []
    {
        // Loaded already: the symbol table opened it.
        juce::DynamicLibrary x11 (\"libX11.so.6\");
        return reinterpret_cast<SetBackground> (x11.getFunction (\"XSetWindowBackground\"));
    }();

    if (setBackground == nullptr)
        return;

    const gui_host::editor::XWindowRequests windowRequests (display);
    auto* x = juce::X11Symbols::getInstance();
    XWindowAttributes attributes {};

    if (! x->xGetWindowAttributes (display, (::Window) window, &attributes) || attributes.visual == nullptr
        || (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor))
        return;

    const auto* visual = attributes.visual;
    setBackground (display, (::Window) window,
                   gui_host::editor::true_colour_pixel (rgb, visual->red_mask, visual->green_mask, visual->blue_mask, attributes.depth));

    for (const auto& part : gui_host::editor::outside (attributes.width, attributes.height, drawn))
        if (part.width > 0 && part.height > 0)
            x->xClearArea (display, (::Window) window, part.x, part.y, (unsigned int) part.width, (unsigned int) part.height, False);

    x->xFlush (display);
}
")
# The window glue asks whether the server shows the editor's window, which a
# host hides by unmapping a window it lies in (gui_host/editor/x_viewable.hpp).
kel_juce_edit(kel_x11_text
  "void gui_host::editor::show_x_background (unsigned long window, unsigned long rgb, gui_host::editor::XRect drawn) noexcept
{"
  "bool gui_host::editor::x_window_viewable (unsigned long window) noexcept
{
    auto* display = kelOpenXDisplay();

    if (display == nullptr || window == 0)
        return false;

    const gui_host::editor::XWindowRequests windowRequests (display);
    XWindowAttributes attributes {};
    return juce::X11Symbols::getInstance()->xGetWindowAttributes (display, (::Window) window, &attributes)
        && attributes.map_state == IsViewable;
}

void gui_host::editor::show_x_background (unsigned long window, unsigned long rgb, gui_host::editor::XRect drawn) noexcept
{")
# The desktop's dark mode, which nothing here follows, is read from the X
# settings alone: the framework otherwise forks the whole process (a host's,
# for the plug-in) to run gsettings and waits for it on the message thread,
# and under the sanitizers the forked copy can hang in the allocator for good.
kel_juce_edit(kel_x11_text
  "        ChildProcess gsettings;

        if (File (\"/usr/bin/gsettings\").existsAsFile()
            && gsettings.start (\"/usr/bin/gsettings get org.gnome.desktop.interface gtk-theme\", ChildProcess::wantStdOut))
        {
            if (gsettings.waitForProcessToFinish (200))
                return gsettings.readAllProcessOutput();
        }

        return {};"
  "        return {};")
# The display scale comes from the X server alone: the desktop's window
# scale in the X settings, else the monitor's DPI. The framework otherwise
# forks the whole process (a host's, for the plug-in) to run dconf and
# gsettings whenever a window manager sets the work area, and waits for them
# on the message thread; the scale it finds is 1 in a plug-in or in a program
# that isn't the framework's own application in any case.
kel_juce_edit(kel_x11_text
  "    static double getDisplayScale (const String& name, double dpi)"
  "    static double getDisplayScale (const String&, double dpi)")
kel_juce_edit(kel_x11_text
  "        if (name.isNotEmpty())
        {
            // Ubuntu and derived distributions now save a per-display scale factor as a configuration
            // variable. This can be changed in the Monitor system settings panel.
            ChildProcess dconf;

            if (File (\"/usr/bin/dconf\").existsAsFile()
                && dconf.start (\"/usr/bin/dconf read /com/ubuntu/user-interface/scale-factor\", ChildProcess::wantStdOut))
            {
                if (dconf.waitForProcessToFinish (200))
                {
                    auto jsonOutput = dconf.readAllProcessOutput().replaceCharacter ('\\'', '\"');

                    if (dconf.getExitCode() == 0 && jsonOutput.isNotEmpty())
                    {
                        auto jsonVar = JSON::parse (jsonOutput);

                        if (auto* object = jsonVar.getDynamicObject())
                        {
                            auto scaleFactorVar = object->getProperty (name);

                            if (! scaleFactorVar.isVoid())
                            {
                                auto scaleFactor = ((double) scaleFactorVar) / 8.0;

                                if (scaleFactor > 0.0)
                                    return scaleFactor;
                            }
                        }
                    }
                }
            }
        }

        {
            // Other gnome based distros now use gsettings for a global scale factor
            ChildProcess gsettings;

            if (File (\"/usr/bin/gsettings\").existsAsFile()
                && gsettings.start (\"/usr/bin/gsettings get org.gnome.desktop.interface scaling-factor\", ChildProcess::wantStdOut))
            {
                if (gsettings.waitForProcessToFinish (200))
                {
                    auto gsettingsOutput = StringArray::fromTokens (gsettings.readAllProcessOutput(), true);

                    if (gsettingsOutput.size() >= 2 && gsettingsOutput[1].length() > 0)
                    {
                        auto scaleFactor = gsettingsOutput[1].getDoubleValue();

                        if (scaleFactor > 0.0)
                            return scaleFactor;

                        return 1.0;
                    }
                }
            }
        }

"
  "")
# Detectable key repeat, asked for once the display is open.
kel_juce_edit(kel_x11_text
  "    // No X Server running
    if (display == nullptr)
        return false;
"
  "    // No X Server running
    if (display == nullptr)
        return false;

    {
        // Loaded already: the symbol table opened it.
        DynamicLibrary x11 (\"libX11.so.6\");
        using SetDetectable = Bool (*) (::Display*, Bool, Bool*);

        if (auto* setDetectable = reinterpret_cast<SetDetectable> (x11.getFunction (\"XkbSetDetectableAutoRepeat\")))
        {
            Bool supported = False;
            xKeyRepeatsDetectable = setDetectable (display, True, &supported) && supported;
        }
    }
")
# A key press is handled with its key event kept, and with what it types
# (dead keys among them), which the glue composes.
kel_juce_edit(kel_x11_text
  "void XWindowSystem::handleKeyPressEvent (LinuxComponentPeer* peer, XKeyEvent& keyEvent) const
{
"
  "void XWindowSystem::handleKeyPressEvent (LinuxComponentPeer* peer, XKeyEvent& keyEvent) const
{
    ScopedCurrentXKey current (keyEvent, true);
")
kel_juce_edit(kel_x11_text
  "        X11Symbols::getInstance()->xLookupString (&keyEvent, utf8, sizeof (utf8), &sym, nullptr);
"
  "        X11Symbols::getInstance()->xLookupString (&keyEvent, utf8, sizeof (utf8), &sym, nullptr);
        current.key.typed = (unsigned long) sym;
")
# So is a release, and where the server can't report key repeats detectably,
# the event after it is looked at only once it has surely arrived.
kel_juce_edit(kel_x11_text
  "    auto isKeyReleasePartOfAutoRepeat = [&]() -> bool
    {
        if (X11Symbols::getInstance()->xPending (display))
        {
            XEvent e;
            X11Symbols::getInstance()->xPeekEvent (display, &e);

            // Look for a subsequent key-down event with the same timestamp and keycode
            return e.type           == KeyPressEventType
                  && e.xkey.keycode == keyEvent.keycode
                  && e.xkey.time    == keyEvent.time;
        }

        return false;
    }();
"
  "    const ScopedCurrentXKey current (keyEvent, false);

    auto isKeyReleasePartOfAutoRepeat = [&]() -> bool
    {
        if (xKeyRepeatsDetectable)
            return false;

        // The repeat's press is sent together with its release: once the
        // server has answered a round trip it is in the queue, however late
        // this release is handled.
        XWindowSystemUtilities::ScopedXLock xLock;
        X11Symbols::getInstance()->xSync (display, False);

        if (! X11Symbols::getInstance()->xPending (display))
            return false;

        XEvent e;
        X11Symbols::getInstance()->xPeekEvent (display, &e);

        if (e.type != KeyPressEventType)
            return false;

        const gui_host::editor::XKey next { (unsigned int) e.xkey.keycode, (unsigned long) e.xkey.time, true };
        return gui_host::editor::is_repeat_release (current.key, &next);
    }();
")
# A window's size limits reach the window manager in its size hints, but
# setting the window's bounds replaced the hints with the position and size
# alone, so a window manager let the user make the window smaller than its
# minimum. The limits now go with every set of hints, as the sizes of the
# window's inside (the limits' own terms), not less the frame around it.
kel_juce_edit(kel_x11_text
  "void XWindowSystem::setBounds (::Window windowH, Rectangle<int> newBounds, bool isFullScreen) const
{"
  "// The size limits of a peer's window, as hints for the window manager; a
// window that can't be resized keeps the size it is given.
static void constrainHints (XSizeHints& hints, ComponentPeer& peer, Rectangle<int> size)
{
    if ((peer.getStyleFlags() & ComponentPeer::windowIsResizable) == 0)
    {
        hints.min_width  = hints.max_width  = size.getWidth();
        hints.min_height = hints.max_height = size.getHeight();
        hints.flags = PMinSize | PMaxSize;
    }
    else if (auto* c = peer.getConstrainer())
    {
        const auto factor = peer.getPlatformScaleFactor();
        hints.min_width  = jmax (1, (int) (factor * c->getMinimumWidth()));
        hints.max_width  = jmax (1, (int) (factor * c->getMaximumWidth()));
        hints.min_height = jmax (1, (int) (factor * c->getMinimumHeight()));
        hints.max_height = jmax (1, (int) (factor * c->getMaximumHeight()));
        hints.flags = PMinSize | PMaxSize;
    }
    else
    {
        hints.flags = 0;
    }
}

void XWindowSystem::setBounds (::Window windowH, Rectangle<int> newBounds, bool isFullScreen) const
{")
kel_juce_edit(kel_x11_text
  "        updateConstraints (windowH, *peer);

        XWindowSystemUtilities::ScopedXLock xLock;

        if (auto hints = makeXFreePtr (X11Symbols::getInstance()->xAllocSizeHints()))
        {
            hints->flags  = USSize | USPosition;"
  "        XWindowSystemUtilities::ScopedXLock xLock;
        const gui_host::editor::XWindowRequests windowRequests (display);

        if (auto hints = makeXFreePtr (X11Symbols::getInstance()->xAllocSizeHints()))
        {
            constrainHints (*hints, *peer, newBounds);
            hints->flags |= USSize | USPosition;")
kel_juce_edit(kel_x11_text
  "    if (auto hints = makeXFreePtr (X11Symbols::getInstance()->xAllocSizeHints()))
    {
        if ((peer.getStyleFlags() & ComponentPeer::windowIsResizable) == 0)
        {
            hints->min_width  = hints->max_width  = peer.getBounds().getWidth();
            hints->min_height = hints->max_height = peer.getBounds().getHeight();
            hints->flags = PMinSize | PMaxSize;
        }
        else if (auto* c = peer.getConstrainer())
        {
            const auto windowBorder = [&]() -> BorderSize<int>
            {
                if (const auto& frameSize = peer.getFrameSizeIfPresent())
                    return *frameSize;

                return {};
            }();

            const auto factor       = peer.getPlatformScaleFactor();
            const auto leftAndRight = windowBorder.getLeftAndRight();
            const auto topAndBottom = windowBorder.getTopAndBottom();
            hints->min_width  = jmax (1, (int) (factor * c->getMinimumWidth())  - leftAndRight);
            hints->max_width  = jmax (1, (int) (factor * c->getMaximumWidth())  - leftAndRight);
            hints->min_height = jmax (1, (int) (factor * c->getMinimumHeight()) - topAndBottom);
            hints->max_height = jmax (1, (int) (factor * c->getMaximumHeight()) - topAndBottom);
            hints->flags = PMinSize | PMaxSize;
        }

        X11Symbols::getInstance()->xSetWMNormalHints (display, windowH, hints.get());
    }"
  "    if (auto hints = makeXFreePtr (X11Symbols::getInstance()->xAllocSizeHints()))
    {
        constrainHints (*hints, peer, peer.getBounds());
        X11Symbols::getInstance()->xSetWMNormalHints (display, windowH, hints.get());
    }")
# The window manager's protocol atoms are made when they are missing. With no
# window manager running they may not exist, and the framework sets every
# window's WM_PROTOCOLS and reads its WM_STATE whenever it moves: with a
# missing atom both were BadAtom errors, which end a program that leaves
# Xlib's default error handler in place (a host with no handler of its own,
# the plug-in's editor open in it). Made, they are valid names whoever comes.
kel_juce_edit(kel_x11_text
  "    protocols                    = getIfExists (display, \"WM_PROTOCOLS\");
    protocolList [TAKE_FOCUS]    = getIfExists (display, \"WM_TAKE_FOCUS\");
    protocolList [DELETE_WINDOW] = getIfExists (display, \"WM_DELETE_WINDOW\");
    protocolList [PING]          = getIfExists (display, \"_NET_WM_PING\");
    changeState                  = getIfExists (display, \"WM_CHANGE_STATE\");
    state                        = getIfExists (display, \"WM_STATE\");"
  "    protocols                    = getCreating (display, \"WM_PROTOCOLS\");
    protocolList [TAKE_FOCUS]    = getCreating (display, \"WM_TAKE_FOCUS\");
    protocolList [DELETE_WINDOW] = getCreating (display, \"WM_DELETE_WINDOW\");
    protocolList [PING]          = getCreating (display, \"_NET_WM_PING\");
    changeState                  = getCreating (display, \"WM_CHANGE_STATE\");
    state                        = getCreating (display, \"WM_STATE\");")
# A KDE override of the window type is set only where the window type's own
# atom exists.
kel_juce_edit(kel_x11_text
  "    if (hints != None)
    {
        XWindowSystemUtilities::ScopedXLock xLock;
        xchangeProperty (windowH, atoms.windowType, XA_ATOM, 32, &hints, 1);"
  "    if (hints != None && atoms.windowType != None)
    {
        XWindowSystemUtilities::ScopedXLock xLock;
        xchangeProperty (windowH, atoms.windowType, XA_ATOM, 32, &hints, 1);")
# Requests on windows another X client may destroy at any moment (the host's
# windows: the parent, the window with the focus and those above it; and the
# framework's own window, which goes with its parent: its place, properties,
# focus, pictures, showing and taking away) meet a window gone
# quietly: inside a plug-in the error would reach the host's X error handler,
# and a GTK host ends the program on it (gui_host/editor/x_requests.hpp).
kel_juce_edit(kel_x11_text
  "    Window focusedWindow = 0;
    XWindowSystemUtilities::ScopedXLock xLock;
"
  "    Window focusedWindow = 0;
    XWindowSystemUtilities::ScopedXLock xLock;
    const gui_host::editor::XWindowRequests windowRequests (display);
")
kel_juce_edit(kel_x11_text
  "    XWindowAttributes atts;
    XWindowSystemUtilities::ScopedXLock xLock;

    if (windowH != 0
"
  "    XWindowAttributes atts;
    XWindowSystemUtilities::ScopedXLock xLock;
    const gui_host::editor::XWindowRequests windowRequests (display);

    if (windowH != 0
")
kel_juce_edit(kel_x11_text
  "    Window parent, root;

    XWindowSystemUtilities::ScopedXLock xLock;
    const auto result = X11Symbols::getInstance()->xQueryTree (display, "
  "    Window parent, root;

    XWindowSystemUtilities::ScopedXLock xLock;
    const gui_host::editor::XWindowRequests windowRequests (display);
    const auto result = X11Symbols::getInstance()->xQueryTree (display, ")
kel_juce_edit(kel_x11_text
  "    XWindowSystemUtilities::ScopedXLock xLock;
    Window parent;
    auto root = "
  "    XWindowSystemUtilities::ScopedXLock xLock;
    const gui_host::editor::XWindowRequests windowRequests (display);
    Window parent;
    auto root = ")
kel_juce_edit(kel_x11_text
  "    unsigned int ww, wh, bw, bitDepth;

    XWindowSystemUtilities::ScopedXLock xLock;

    return "
  "    unsigned int ww, wh, bw, bitDepth;

    XWindowSystemUtilities::ScopedXLock xLock;
    const gui_host::editor::XWindowRequests windowRequests (display);

    return ")
kel_juce_edit(kel_x11_text
  "    unsigned int ww = 0, wh = 0, bw, bitDepth;

    XWindowSystemUtilities::ScopedXLock xLock;
"
  "    unsigned int ww = 0, wh = 0, bw, bitDepth;

    XWindowSystemUtilities::ScopedXLock xLock;
    const gui_host::editor::XWindowRequests windowRequests (display);
")
kel_juce_edit(kel_x11_text
  "    XWindowSystemUtilities::ScopedXLock xLock;
    auto hints = XWindowSystemUtilities::Atoms::getIfExists (display, \"_NET_FRAME_EXTENTS\");
"
  "    XWindowSystemUtilities::ScopedXLock xLock;
    const gui_host::editor::XWindowRequests windowRequests (display);
    auto hints = XWindowSystemUtilities::Atoms::getIfExists (display, \"_NET_FRAME_EXTENTS\");
")
kel_juce_edit(kel_x11_text
  "                XWindowSystemUtilities::ScopedXLock xLock;
                if (clientMsg.window != 0
"
  "                XWindowSystemUtilities::ScopedXLock xLock;
                const gui_host::editor::XWindowRequests windowRequests (display);
                if (clientMsg.window != 0
")
kel_juce_edit(kel_x11_text
  "    XWindowSystemUtilities::ScopedXLock xLock;

    if (shouldBeVisible)
"
  "    XWindowSystemUtilities::ScopedXLock xLock;
    const gui_host::editor::XWindowRequests windowRequests (display);

    if (shouldBeVisible)
")
kel_juce_edit(kel_x11_text
  "    success = (X11Symbols::getInstance()->xGetWindowProperty (display, window, atom, offset, length,"
  "    const gui_host::editor::XWindowRequests windowRequests (display);
    success = (X11Symbols::getInstance()->xGetWindowProperty (display, window, atom, offset, length,")
kel_juce_edit(kel_x11_text
  "    auto* xbitmap = static_cast<XBitmapImage*> (image.getPixelData());

    xbitmap->blitToWindow (windowH,"
  "    auto* xbitmap = static_cast<XBitmapImage*> (image.getPixelData());

    const gui_host::editor::XWindowRequests windowRequests (display);
    xbitmap->blitToWindow (windowH,")
kel_juce_edit(kel_x11_text
  "    deleteIconPixmaps (windowH);
    dragAndDropStateMap.erase (peer);"
  "    const gui_host::editor::XWindowRequests windowRequests (display);
    deleteIconPixmaps (windowH);
    dragAndDropStateMap.erase (peer);")
kel_juce_write(juce_gui_basics ${kel_x11} "${kel_x11_text}")

# A size the X server gives a window with size limits is held to them: a
# client such as xdotool may resize the window to anything, and so may a
# window manager that passes over the size hints, or a host the window of
# the plug-in's editor is in, and a window tens of thousands of pixels across
# ended the program in its repaint, the host in its GL thread. The window
# takes the nearest size within its limits (limits that follow something else
# are brought up to date first: gui_host/editor/live_limits.hpp). A top-level
# window asks the server for that size, once for each size given, so a
# manager that holds to a size of its own is not asked again and again; a
# window inside another program's is that program's to size, and is drawn
# within its limits whatever size it has.
file(READ ${kel_juce_module}/${kel_peer} kel_peer_text)
set(kel_peer_text "#include \"${PROJECT_SOURCE_DIR}/gui_host/include/gui_host/editor/live_limits.hpp\"\n${kel_peer_text}")
kel_juce_edit(kel_peer_text
  "        bounds = parentWindow == 0 ? Desktop::getInstance().getDisplays().physicalToLogical (physicalBounds)
                                   : physicalBounds / currentScaleFactor;

        updateVBlankTimer();
    }
"
  "        bounds = parentWindow == 0 ? Desktop::getInstance().getDisplays().physicalToLogical (physicalBounds)
                                   : physicalBounds / currentScaleFactor;

        keepWithinLimits (physicalBounds);
        updateVBlankTimer();
    }

    void keepWithinLimits (Rectangle<int> physicalBounds)
    {
        if (constrainer == nullptr)
            return;

        if (auto* live = dynamic_cast<gui_host::editor::LiveLimits*> (constrainer))
            live->refresh_limits();

        const auto limited = bounds.withSize (jlimit (constrainer->getMinimumWidth(), constrainer->getMaximumWidth(), bounds.getWidth()),
                                              jlimit (constrainer->getMinimumHeight(), constrainer->getMaximumHeight(), bounds.getHeight()));

        if (limited == bounds)
        {
            refusedSize = {};
            return;
        }

        bounds = limited;

        // Asking the host for another size would also race with its next one:
        // a shrink that came first would be undone.
        if (parentWindow != 0)
            return;

        const Point<int> given { physicalBounds.getWidth(), physicalBounds.getHeight() };

        if (given == refusedSize)
            return;

        refusedSize = given;
        const auto physical = parentWindow == 0 ? Desktop::getInstance().getDisplays().logicalToPhysical (limited)
                                                : limited * currentScaleFactor;

        XWindowSystemUtilities::ScopedXLock xLock;
        X11Symbols::getInstance()->xResizeWindow (XWindowSystem::getInstance()->getDisplay(), windowH,
                                                  (unsigned int) jmax (1, physical.getWidth()),
                                                  (unsigned int) jmax (1, physical.getHeight()));
    }
")
kel_juce_edit(kel_peer_text
  "    bool fullScreen = false, isAlwaysOnTop = false;
"
  "    bool fullScreen = false, isAlwaysOnTop = false;
    Point<int> refusedSize; // the last size given outside the limits, asked back from
")
# The window's repaint draws only what the window shows of its component: the
# X server exposes the whole of a window another program sized past the
# component, and the picture the repaint made for that (tens of thousands of
# pixels a side) came out empty, or its size overflowed, and the repaint
# cleared memory that wasn't there. A picture that can't be made is not
# drawn into.
kel_juce_edit(kel_peer_text
  "            auto originalRepaintRegion = regionsNeedingRepaint;
            regionsNeedingRepaint.clear();
            auto totalArea = originalRepaintRegion.getBounds();

            if (! totalArea.isEmpty())
            {"
  "            auto originalRepaintRegion = regionsNeedingRepaint;
            regionsNeedingRepaint.clear();
            originalRepaintRegion.clipTo ((peer.bounds.withZeroOrigin().toDouble() * peer.currentScaleFactor).getSmallestIntegerContainer());
            auto totalArea = originalRepaintRegion.getBounds();

            // Its bytes are counted in an int.
            if ((int64) totalArea.getWidth() * totalArea.getHeight() > std::numeric_limits<int>::max() / 4)
                return;

            if (! totalArea.isEmpty())
            {")
kel_juce_edit(kel_peer_text
  "                RectangleList<int> adjustedList (originalRepaintRegion);"
  "                if (image.isNull() || Image::BitmapData (image, Image::BitmapData::readOnly).data == nullptr)
                {
                    image = Image();
                    return;
                }

                RectangleList<int> adjustedList (originalRepaintRegion);")
kel_juce_write(juce_gui_basics ${kel_peer} "${kel_peer_text}")

# The guard of those requests, which the patched window code calls, and the
# gate of the render thread's frames, which the patched GL code calls.
add_library(kel_x_requests STATIC EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/gui_host/juce/x_requests.cpp
  ${PROJECT_SOURCE_DIR}/gui_host/juce/gl_frames.cpp)
target_include_directories(kel_x_requests PUBLIC ${PROJECT_SOURCE_DIR}/gui_host/include)
target_link_libraries(kel_x_requests PRIVATE kel_options)

add_library(kel_juce STATIC EXCLUDE_FROM_ALL)
set(kel_juce_defs
  JUCE_USE_FLAC=0 JUCE_USE_OGGVORBIS=0 JUCE_WEB_BROWSER=0 JUCE_USE_CURL=0
  JUCE_USE_MP3AUDIOFORMAT=0 JUCE_PLUGINHOST_VST3=1 JUCE_PLUGINHOST_LADSPA=0
  JUCE_DISPLAY_SPLASH_SCREEN=0 JUCE_REPORT_APP_USAGE=0 JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_MODAL_LOOPS_PERMITTED=1 JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=0)
foreach(m ${KEL_JUCE_MODULES})
  target_link_libraries(kel_juce PRIVATE juce::${m})
  list(APPEND kel_juce_defs JUCE_MODULE_AVAILABLE_${m}=1)
  target_include_directories(kel_juce SYSTEM PUBLIC
    $<TARGET_PROPERTY:juce::${m},INTERFACE_INCLUDE_DIRECTORIES>)
endforeach()
target_compile_definitions(kel_juce PUBLIC ${kel_juce_defs}
  $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1> $<$<NOT:$<CONFIG:Debug>>:NDEBUG=1>)
target_link_libraries(kel_juce PRIVATE juce::juce_recommended_config_flags)
find_package(PkgConfig REQUIRED)
pkg_check_modules(KEL_JUCE_DEPS REQUIRED IMPORTED_TARGET alsa freetype2 gl x11 libpng libjpeg zlib)
target_link_libraries(kel_juce PUBLIC PkgConfig::KEL_JUCE_DEPS Threads::Threads ${CMAKE_DL_LIBS})
target_link_libraries(kel_juce PUBLIC kel_x_requests)
target_link_libraries(kel_x_requests PUBLIC PkgConfig::KEL_JUCE_DEPS)
