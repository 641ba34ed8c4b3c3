/*
 * Gives the face's name, or the number counted from one when there is none: index 2 becomes "3".
 */
#include "kelplugin/editor/patch/ports.hpp"

namespace kelplugin::editor::patch {

std::string face_name(std::span<const icons::Face> faces, std::size_t index) {
    if (index < faces.size())
        return std::string(faces[index].name());
    return std::to_string(index + 1);
}

} // namespace kelplugin::editor::patch
