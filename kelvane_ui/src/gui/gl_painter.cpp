/*
 * Draws finished triangle meshes through Dear ImGui's OpenGL 3 backend, with no ImGui widgets
 * involved. A painter owns its own ImGui context, made current through ImGuiScope, and a map from
 * texture ids to GL texture names. set_textures fills that map, paint looks up each mesh's texture
 * in it and free_textures empties it, so textures go in before the paint that shows them and out
 * after it. The GL context holding them must be current, also for the destructor.
 */
#include "kelvane_ui/gui/gl_painter.hpp"

#include "gui/impl.hpp"

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <backends/imgui_impl_opengl3.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace kelvane_ui::gui {

struct GlPainter::State {
    ImGuiContext* imgui = nullptr;
    bool initialised = false;
};

namespace {

GLint wrap_of(TextureWrap w) {
    switch (w) {
    case TextureWrap::repeat:
        return GL_REPEAT;
    case TextureWrap::mirrored:
        return GL_MIRRORED_REPEAT;
    case TextureWrap::clamp:
    default:
        return GL_CLAMP_TO_EDGE;
    }
}

GLint filter_of(TextureFilter f) {
    return f == TextureFilter::nearest ? GL_NEAREST : GL_LINEAR;
}

GLint minification_of(const TextureOptions& o) {
    // Without mipmaps the filter must be a plain one: a mipmap filter on a texture that has level
    // 0 alone leaves it incomplete, and its image would not show.
    if (!o.mipmaps)
        return filter_of(o.minification);
    return o.minification == TextureFilter::nearest ? GL_NEAREST_MIPMAP_LINEAR
                                                    : GL_LINEAR_MIPMAP_LINEAR;
}

} // namespace

GlPainter::GlPainter() : state_(std::make_unique<State>()) {}

std::unique_ptr<GlPainter> GlPainter::create(const char* glsl_version) {
    std::unique_ptr<GlPainter> p(new GlPainter());
    // The scope is declared after p, so on failure it ends first, and p's destructor then takes a
    // scope of its own.
    ImGuiScope scope(nullptr);
    p->state_->imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(p->state_->imgui);
    ImGui::GetIO().IniFilename = nullptr;
    // The device objects are made here, not left to the first frame, so that a shader failure
    // shows as a null result.
    if (!ImGui_ImplOpenGL3_Init(glsl_version) || !ImGui_ImplOpenGL3_CreateDeviceObjects())
        return nullptr; // the destructor shuts down what was made
    p->state_->initialised = true;
    return p;
}

GlPainter::~GlPainter() {
    if (!state_ || state_->imgui == nullptr)
        return;
    for (const auto& [id, name] : textures_) {
        GLuint n = name;
        glDeleteTextures(1, &n);
    }
    ImGuiScope scope(state_->imgui);
    // Shutdown expects the data that Init stores here, so it is skipped when Init failed before
    // storing any.
    if (ImGui::GetIO().BackendRendererUserData != nullptr)
        ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(state_->imgui);
    ImGui::SetCurrentContext(nullptr);
}

int GlPainter::max_texture_size() {
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

void GlPainter::set_textures(const TexturesDelta& delta) {
    for (const auto& [id, change] : delta.set) {
        const ColorImage& image = change.image;
        // GL reads width × height pixels from the bare pointer, so the count has to match first.
        if (image.pixels.size() != image.width * image.height)
            continue;
        constexpr std::size_t limit = std::numeric_limits<GLsizei>::max();
        if (image.width > limit || image.height > limit)
            continue;
        auto it = textures_.find(id);
        // A partial change patches an existing texture; for an unknown id there is nothing to
        // patch.
        if (change.pos && it == textures_.end())
            continue;
        GLint last = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &last);
        // Rows are tightly packed. With an alignment of 8 left set, an image 3 pixels wide would
        // be read at 16 bytes a row instead of 12.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        const auto w = static_cast<GLsizei>(image.width);
        const auto h = static_cast<GLsizei>(image.height);
        if (change.pos) {
            glBindTexture(GL_TEXTURE_2D, it->second);
            const auto [x, y] = *change.pos;
            glTexSubImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(x), static_cast<GLint>(y), w, h,
                            GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
            // The partial upload changed level 0 alone, so the smaller levels are rebuilt from it.
            if (change.options.mipmaps)
                glGenerateMipmap(GL_TEXTURE_2D);
        } else {
            if (it == textures_.end()) {
                GLuint name = 0;
                glGenTextures(1, &name);
                it = textures_.emplace(id, name).first;
            }
            glBindTexture(GL_TEXTURE_2D, it->second);
            const TextureOptions& o = change.options;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter_of(o.magnification));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification_of(o));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_of(o.wrap));
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_of(o.wrap));
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         image.pixels.data());
            if (o.mipmaps)
                glGenerateMipmap(GL_TEXTURE_2D);
        }
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last));
    }
}

void GlPainter::free_textures(const TexturesDelta& delta) {
    for (TextureId id : delta.free) {
        auto it = textures_.find(id);
        if (it == textures_.end())
            continue;
        GLuint n = it->second;
        glDeleteTextures(1, &n);
        textures_.erase(it);
    }
}

void GlPainter::paint(const std::vector<ClippedMesh>& meshes, float ppp, std::array<int, 2> size) {
    // Written as a negated comparison so that a NaN scale is turned away too.
    if (!state_->initialised || size[0] <= 0 || size[1] <= 0 || !(ppp > 0))
        return;
    ImGuiScope scope(state_->imgui);
    ImGui_ImplOpenGL3_NewFrame();
    // The size comes in pixels, while meshes and clips are in points: 1600 × 900 at a scale of 2
    // gives 800 × 450.
    const ImVec2 display(static_cast<float>(size[0]) / ppp, static_cast<float>(size[1]) / ppp);

    ImDrawListSharedData* shared = ImGui::GetDrawListSharedData();
    std::vector<std::unique_ptr<ImDrawList>> lists;
    std::vector<ImDrawList*> pointers;
    for (const ClippedMesh& mesh : meshes) {
        auto tex = textures_.find(mesh.texture);
        // With at most 0x10000 vertices the highest index is 65535, which still fits a 16-bit
        // ImDrawIdx.
        if (tex == textures_.end() || mesh.indices.empty() || mesh.vertices.size() > 0x10000)
            continue;
        auto list = std::make_unique<ImDrawList>(shared);
        list->VtxBuffer.reserve(static_cast<int>(mesh.vertices.size()));
        for (const Vertex& v : mesh.vertices) {
            list->VtxBuffer.push_back(
                ImDrawVert{{v.pos.x, v.pos.y},
                           {v.uv.x, v.uv.y},
                           IM_COL32(v.color[0], v.color[1], v.color[2], v.color[3])});
        }
        // Indices left over after the last whole triangle are ignored: 7 indices give two
        // triangles. A triangle naming a missing vertex is dropped whole.
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            if (std::max({mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]}) >=
                mesh.vertices.size())
                continue;
            for (std::size_t k = 0; k < 3; ++k)
                list->IdxBuffer.push_back(static_cast<ImDrawIdx>(mesh.indices[i + k]));
        }
        ImDrawCmd cmd;
        // Within the screen, so the scissor stays in range.
        cmd.ClipRect = ImVec4(std::clamp(mesh.clip.min.x, 0.0f, display.x),
                              std::clamp(mesh.clip.min.y, 0.0f, display.y),
                              std::clamp(mesh.clip.max.x, 0.0f, display.x),
                              std::clamp(mesh.clip.max.y, 0.0f, display.y));
        cmd.TextureId = reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(tex->second));
        cmd.VtxOffset = 0;
        cmd.IdxOffset = 0;
        cmd.ElemCount = static_cast<unsigned>(list->IdxBuffer.Size);
        list->CmdBuffer.push_back(cmd);
        // The pointer stays good as lists grows, since each draw list has its own allocation;
        // lists must outlive the render call below.
        pointers.push_back(list.get());
        lists.push_back(std::move(list));
    }
    ImDrawData data;
    data.Valid = true;
    data.CmdLists = pointers.data();
    data.CmdListsCount = static_cast<int>(pointers.size());
    for (ImDrawList* l : pointers) {
        data.TotalVtxCount += l->VtxBuffer.Size;
        data.TotalIdxCount += l->IdxBuffer.Size;
    }
    data.DisplayPos = ImVec2(0, 0);
    data.DisplaySize = display;
    // The backend multiplies the display size and clips by this to get back to pixels: 800 points
    // × 2 is 1600.
    data.FramebufferScale = ImVec2(ppp, ppp);
    ImGui_ImplOpenGL3_RenderDrawData(&data);
}

} // namespace kelvane_ui::gui
