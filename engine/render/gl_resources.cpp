// Uploads of the GL device: meshes, blended surfaces, textures, instance buffers, and the freeing
// of copies that are no longer drawn.
#include "engine/render/gl_device_impl.h"

namespace engine::gl_internal {

GLuint make_pixel_texture(const uint8_t rgba[4]) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // GL's default minification filter expects mipmaps, and a texture without them is incomplete
    // and samples as black, so this single-level texture needs a plain filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return t;
}

// Interleaves the attributes present (position, normal, tangent, colour, uv, uv2, weights as
// floats, then the bone indices as four 16-bit integers) into one buffer with its own VAO.
void GlDevice::_upload_surface(const SurfaceArrays& a, PrimitiveType primitive, GlSurface& s, GLenum usage) {
    // Nothing is created for an empty surface, so a fresh one keeps vao 0, which the callers turn
    // into a null result.
    if (a.positions.empty()) return;
    const bool has_n = !a.normals.empty(), has_t = !a.tangents.empty(), has_c = !a.colors.empty();
    const bool has_uv = !a.uvs.empty(), has_uv2 = !a.uv2s.empty(), has_skin = !a.bones.empty();
    const int floats = 3 + (has_n ? 3 : 0) + (has_t ? 4 : 0) + (has_c ? 4 : 0) + (has_uv ? 2 : 0) + (has_uv2 ? 2 : 0) +
                       (has_skin ? 4 : 0);
    // Bytes per vertex: every float attribute takes 4 bytes each, and bone indices add four 16-bit
    // integers. Position, normal and uv give 8 floats and 32 bytes; with skinning it is 12 floats
    // plus 8 bytes, 56 in all.
    const size_t stride = size_t(floats) * 4 + (has_skin ? 8 : 0);
    _bytes.resize(stride * a.positions.size());
    for (size_t i = 0; i < a.positions.size(); ++i) {
        uint8_t* at = &_bytes[i * stride];
        // Copies n floats and moves the write position on. The order of the calls below fixes the
        // byte layout, and the attr calls further down must follow the same order or the shader
        // reads the wrong fields.
        auto put = [&at](const float* f, int n) {
            std::memcpy(at, f, size_t(n) * 4);
            at += n * 4;
        };
        put(&a.positions[i].x, 3);
        if (has_n) put(&a.normals[i].x, 3);
        if (has_t) put(&a.tangents[i].x, 4);
        if (has_c) put(&a.colors[i].r, 4);
        if (has_uv) put(&a.uvs[i].x, 2);
        if (has_uv2) put(&a.uv2s[i].x, 2);
        if (has_skin) {
            put(&a.weights[i].x, 4);
            std::memcpy(at, a.bones[i].data(), 8);
        }
    }
    const bool fresh = s.vao == 0;
    if (fresh) {
        glGenVertexArrays(1, &s.vao);
        glGenBuffers(1, &s.vbo);
    }
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, s.vbo);
    // An equal byte count is taken as an equal layout. That rests on the callers freeing the
    // surface whenever its mesh changes, so only re-blended vertices of the same mesh get here
    // with a live VAO.
    if (!fresh && _bytes.size() == s.vertex_bytes) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(_bytes.size()), _bytes.data());
        glBindVertexArray(0);
        return;  // same layout: the VAO and indices stand
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_bytes.size()), _bytes.data(), usage);
    size_t off = 0;
    // Describes one float attribute at the running offset, then steps past it. For position,
    // normal and uv the offsets come out as 0, 12 and 24.
    auto attr = [&](GLuint loc, int n) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, GLsizei(stride), reinterpret_cast<void*>(off));
        off += size_t(n) * 4;
    };
    attr(A_POSITION, 3);
    if (has_n) attr(A_NORMAL, 3);
    if (has_t) attr(A_TANGENT, 4);
    if (has_c) attr(A_COLOR, 4);
    if (has_uv) attr(A_UV, 2);
    if (has_uv2) attr(A_UV2, 2);
    if (has_skin) {
        attr(A_WEIGHTS, 4);
        glEnableVertexAttribArray(A_BONES);
        glVertexAttribIPointer(A_BONES, 4, GL_UNSIGNED_SHORT, GLsizei(stride), reinterpret_cast<void*>(off));
    }
    // The old size leaves the total before s.bytes is overwritten, and the new one is added at the
    // end. Between the two, s.bytes grows by the index data.
    _vram_buffers -= s.bytes;
    s.vertex_bytes = _bytes.size();
    s.bytes = _bytes.size();
    if (!a.indices.empty()) {
        if (!s.ibo) glGenBuffers(1, &s.ibo);
        // The element buffer binding is stored in the VAO, so this must happen while s.vao is
        // still bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(a.indices.size() * 4), a.indices.data(), GL_STATIC_DRAW);
        s.bytes += a.indices.size() * 4;
        s.indexed = true;
        s.count = GLsizei(a.indices.size());
    } else {
        s.count = GLsizei(a.positions.size());
    }
    s.skinned = has_skin;
    s.mode = primitive == PrimitiveType::Lines ? GL_LINES : primitive == PrimitiveType::Points ? GL_POINTS : GL_TRIANGLES;
    glBindVertexArray(0);
    _vram_buffers += s.bytes;
}

// Deletes the GL objects and resets the record. GL ignores the name 0 in these calls, so a surface
// that was never uploaded or has no index buffer can be passed too. The reset sends the next
// upload down the fresh path and keeps a second free from subtracting the bytes again.
void GlDevice::_free_surface(GlSurface& s) {
    glDeleteVertexArrays(1, &s.vao);
    glDeleteBuffers(1, &s.vbo);
    glDeleteBuffers(1, &s.ibo);
    _vram_buffers -= s.bytes;
    s = GlSurface{};
}

// Finds or creates the mesh's entry and marks it as used this frame. When the mesh has a new
// version, both the per-surface copies and the merged depth copy are dropped here, and each is
// rebuilt when next asked for.
GlMesh& GlDevice::_gl_mesh(const Mesh& mesh) {
    GlMesh& gm = _meshes[mesh.rid()];
    gm.last_used = _frame;
    if (gm.version != mesh.version()) {
        _free_mesh(gm);
        gm.version = mesh.version();
    }
    return gm;
}

// Uploads all surfaces of the mesh on the first request, then answers from the cache. Returns null
// for an index out of range and for a surface without positions.
const GlSurface* GlDevice::_mesh_surface(const Mesh& mesh, int surface) {
    GlMesh& gm = _gl_mesh(mesh);
    if (!gm.uploaded) {
        gm.uploaded = true;
        // Empty surfaces get a slot as well, so the indices here match those of the mesh.
        gm.surfaces.assign(size_t(mesh.get_surface_count()), GlSurface{});
        for (int si = 0; si < mesh.get_surface_count(); ++si) {
            const Surface& src = mesh.surface(si);
            _upload_surface(src.arrays, src.primitive, gm.surfaces[size_t(si)], GL_STATIC_DRAW);
        }
    }
    if (surface < 0 || size_t(surface) >= gm.surfaces.size()) return nullptr;
    const GlSurface& s = gm.surfaces[size_t(surface)];
    return s.vao ? &s : nullptr;
}

// Every drawn triangle surface's positions in one buffer, indexed: what the depth pass needs of a
// mesh whose surfaces all write the default depth. Skipped surfaces are left out.
const GlSurface* GlDevice::_mesh_depth_surface(const Mesh& mesh) {
    GlMesh& gm = _gl_mesh(mesh);
    // The flag is set even if nothing turns out to be drawable, so such a mesh is not walked again
    // until its version changes.
    if (!gm.depth_built) {
        gm.depth_built = true;
        SurfaceArrays all;
        auto drawn = [&mesh](int si) {
            const Surface& src = mesh.surface(si);
            return !src.skip && src.primitive == PrimitiveType::Triangles && !src.arrays.positions.empty();
        };
        // The bones go along when every drawn surface has them, so a skinned mesh casts as posed.
        bool skin = true;
        // Both arrays must hold one entry per position, because the upload reads bones[i] and
        // weights[i] for every vertex. One drawn surface without them makes the whole merged copy
        // unskinned.
        for (int si = 0; si < mesh.get_surface_count(); ++si)
            if (drawn(si)) skin = skin && mesh.surface(si).arrays.bones.size() == mesh.surface(si).arrays.positions.size() &&
                                 mesh.surface(si).arrays.weights.size() == mesh.surface(si).arrays.positions.size();
        for (int si = 0; si < mesh.get_surface_count(); ++si) {
            if (!drawn(si)) continue;
            const Surface& src = mesh.surface(si);
            // Indices are local to their surface, so each is shifted by the vertices already
            // merged. After a first surface of 4 vertices, corner 0 of the second becomes index 4.
            const auto base = uint32_t(all.positions.size());
            all.positions.insert(all.positions.end(), src.arrays.positions.begin(), src.arrays.positions.end());
            if (skin) {
                all.bones.insert(all.bones.end(), src.arrays.bones.begin(), src.arrays.bones.end());
                all.weights.insert(all.weights.end(), src.arrays.weights.begin(), src.arrays.weights.end());
            }
            // Integer division drops an incomplete last triangle: 8 corners become 6. Without it
            // the leftover corners would pair up with those of the next surface and shift all its
            // triangles.
            const size_t corners = src.arrays.corner_count() / 3 * 3;
            for (size_t i = 0; i < corners; ++i) all.indices.push_back(base + src.arrays.corner(i));
        }
        if (!all.indices.empty()) _upload_surface(all, PrimitiveType::Triangles, gm.depth, GL_STATIC_DRAW);
    }
    return gm.depth.vao ? &gm.depth : nullptr;
}

// A node's own copy of a surface with its blend shapes applied, re-blended when the weights or
// the mesh change.
const GlSurface* GlDevice::_morphed_surface(const MeshInstance3D& mi, int surface) {
    const ObjectId id = mi.get_instance_id();
    // Multiplying by 64 clears the low six bits for the surface index. Generation 0, slot 3 and
    // surface 2 give 3 * 64 = 192, then 194.
    const uint64_t key = ((uint64_t(id.generation) << 32 | id.slot) * 64u) ^ uint64_t(surface);
    GlMorph& m = _morphs[key];
    // Set before the early return, so a copy whose weights stay the same still counts as used and
    // is not collected.
    m.last_used = _frame;
    // Folds the raw bits of each weight, in order, into one number that is compared instead of a
    // stored list of weights. Working on bits means any change of a weight's representation
    // counts, even 0.0 to -0.0.
    uint64_t h = 1469598103934665603ull;
    for (float w : mi.blend_shape_weights) {
        uint32_t bits;
        std::memcpy(&bits, &w, 4);
        h = (h ^ bits) * 1099511628211ull;
    }
    if (m.surface.vao && m.mesh_rid == mi.mesh->rid() && m.mesh_version == mi.mesh->version() && m.weights_hash == h)
        return &m.surface;
    // A different mesh or version may have another vertex layout, so the copy starts over. If only
    // the weights changed, the objects stay and the upload just replaces the vertex bytes.
    if (m.mesh_rid != mi.mesh->rid() || m.mesh_version != mi.mesh->version()) _free_surface(m.surface);
    m.mesh_rid = mi.mesh->rid();
    m.mesh_version = mi.mesh->version();
    m.weights_hash = h;
    const Surface& src = mi.mesh->surface(surface);
    blend_surface_arrays(src, mi.blend_shape_weights, _blend_scratch);
    _upload_surface(_blend_scratch, src.primitive, m.surface, GL_DYNAMIC_DRAW);
    return m.surface.vao ? &m.surface : nullptr;
}

// Returns the GL texture for an image, uploading it when there is no copy yet or its version is
// behind; 0 means there is no image to show. It may leave the texture bound to the active unit, so
// callers should not rely on the earlier binding.
GLuint GlDevice::_texture(const Texture* tex, bool srgb) {
    if (!tex || !tex->image || tex->image->is_empty()) return 0;
    srgb = srgb && !tex->force_linear;
    // Linear and sRGB copies of one texture are separate entries: rid 5 uses key 10 for linear and
    // 11 for sRGB. Clearing srgb first makes a force_linear texture share the linear entry.
    GlTexture& t = _textures[tex->rid() * 2 + (srgb ? 1 : 0)];
    t.last_used = _frame;
    if (t.id && t.version == tex->version()) return t.id;
    _stats.texture_uploads = ++_texture_uploads;
    int y0 = 0, y1 = 0;
    const bool band = tex->take_changed_rows(t.version, y0, y1);
    // The short path needs an existing GL texture, a valid row span and four bytes per pixel,
    // which the offset below assumes. Mipmapped textures are excluded because their smaller levels
    // would keep the old pixels.
    if (t.id && band && !tex->mipmaps && tex->image->get_format() == ImageFormat::RGBA8 && 0 <= y0 && y0 < y1 &&
        y1 <= tex->image->get_height()) {
        // Only rows were written since this copy (a glyph page gaining glyphs): send those rows.
        t.version = tex->version();
        const int w = tex->image->get_width();
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y0, w, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                        tex->image->get_data().data() + size_t(y0) * size_t(w) * 4);
        return t.id;
    }
    if (!t.id) glGenTextures(1, &t.id);
    _vram_textures -= t.bytes;
    t.version = tex->version();
    const Image& src = *tex->image;
    glBindTexture(GL_TEXTURE_2D, t.id);
    // Rows are tightly packed, while GL expects them to start on 4-byte boundaries by default. An
    // RGB8 image 3 pixels wide has 9-byte rows and would be read skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLenum internal = GL_RGBA8, format = GL_RGBA, type = GL_UNSIGNED_BYTE;
    Image converted;
    const Image* img = &src;
    switch (src.get_format()) {
        case ImageFormat::R8: internal = GL_R8, format = GL_RED; break;
        case ImageFormat::RG8: internal = GL_RG8, format = GL_RG; break;
        case ImageFormat::RGB8:
            if (srgb) {
                // sRGB8 cannot have mipmaps generated in GLES 3.0; go through RGBA.
                converted = src.converted(ImageFormat::RGBA8);
                img = &converted;
                internal = GL_SRGB8_ALPHA8;
            } else {
                internal = GL_RGB8, format = GL_RGB;
            }
            break;
        case ImageFormat::RGBA8: internal = srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8; break;
        // The source holds 32-bit floats and GL stores them as 16-bit ones, because GLES 3.0
        // cannot filter 32-bit float textures linearly without an extension.
        case ImageFormat::RF: internal = GL_R16F, format = GL_RED, type = GL_FLOAT; break;
        case ImageFormat::RGBAF: internal = GL_RGBA16F, format = GL_RGBA, type = GL_FLOAT; break;
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(internal), img->get_width(), img->get_height(), 0, format, type,
                 img->get_data().data());
    const bool mips = tex->mipmaps;
    if (mips) glGenerateMipmap(GL_TEXTURE_2D);
    // The mipmap filters are chosen only when the levels were generated; otherwise the texture
    // would be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    tex->filter ? (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : (mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, tex->filter ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = tex->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // A one-channel image reads as grey, as Image::get_pixel and the 2D layer have it (GL alone
    // would give red); passes that read only its first channel see no difference.
    const GLint grey = src.get_format() == ImageFormat::R8 ? GL_RED : 0;
    // Both channels are set in either case, since the GL texture is reused: one that held an R8
    // image before must get its own green and blue back.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, grey ? grey : GL_GREEN);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, grey ? grey : GL_BLUE);
    // Float formats count 2 bytes per channel, as stored in GL, and the others use the size of the
    // image actually sent. A full mip chain adds about a third: 256x256 RGBA8 takes 262144 bytes,
    // or 349525 with mipmaps.
    const size_t base = size_t(img->get_width()) * size_t(img->get_height()) *
                        size_t(type == GL_FLOAT ? image_format_channels(src.get_format()) * 2 : image_format_pixel_size(img->get_format()));
    t.bytes = mips ? base * 4 / 3 : base;
    _vram_textures += t.bytes;
    return t.id;
}

// Brings the instance buffer up to date with the MultiMesh. Each instance is packed as 20 floats,
// and INSTANCE_STRIDE must match those 80 bytes, because it sets both the upload size and the
// offsets.
GlInstances* GlDevice::_instance_buffer(const MultiMesh& mm) {
    GlInstances& g = _instances[mm.rid()];
    g.last_used = _frame;
    if (g.vbo && g.version == mm.instances_version()) return &g;
    g.version = mm.instances_version();
    const int n = mm.get_instance_count();
    const size_t bytes = size_t(n) * INSTANCE_STRIDE;
    int first = 0, last = -1;
    const bool any = mm.take_dirty_range(first, last);
    // A new or grown buffer takes every instance; otherwise only the span written since.
    const bool whole = !g.vbo || bytes > g.capacity;
    if (whole) {
        first = 0;
        last = n - 1;
    } else if (!any) {
        return &g;
    }
    const int count = last - first + 1;
    _scratch.resize(size_t(std::max(count, 0)) * 20);
    for (int i = first; i <= last; ++i) {
        const Transform3D& t = mm.transforms()[size_t(i)];
        float* f = &_scratch[size_t(i - first) * 20];
        // Writes three rows of four, with the translation as the fourth value of each. An identity
        // basis at origin (5, 6, 7) becomes 1 0 0 5, 0 1 0 6, 0 0 1 7.
        for (int r = 0; r < 3; ++r) {
            f[r * 4 + 0] = t.basis[0][r];
            f[r * 4 + 1] = t.basis[1][r];
            f[r * 4 + 2] = t.basis[2][r];
            f[r * 4 + 3] = t.origin[r];
        }
        // Instances without colours or custom data get white and zeros, so the layout stays the
        // same for every MultiMesh.
        const Color c = mm.use_colors ? mm.colors()[size_t(i)] : Color(1, 1, 1, 1);
        const Vector4 cu = mm.use_custom_data ? mm.custom_data()[size_t(i)] : Vector4(0.0f);
        f[12] = c.r, f[13] = c.g, f[14] = c.b, f[15] = c.a;
        f[16] = cu.x, f[17] = cu.y, f[18] = cu.z, f[19] = cu.w;
    }
    if (!g.vbo) glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    if (whole) {
        // In this branch the capacity only grows, so the unsigned difference cannot wrap.
        // glBufferData replaces the whole storage, which is why every instance was packed.
        _vram_buffers += bytes - g.capacity;
        g.capacity = bytes;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), _scratch.data(), GL_DYNAMIC_DRAW);
    } else if (count > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, GLintptr(size_t(first) * INSTANCE_STRIDE), GLsizeiptr(size_t(count) * INSTANCE_STRIDE),
                        _scratch.data());
    }
    return &g;
}

// Frees the device copies of resources not drawn for GC_AFTER_FRAMES frames.
template <class Map, class Free>
void drop_unused(Map& map, uint64_t frame, Free free_entry) {
    for (auto it = map.begin(); it != map.end();) {
        // An entry used exactly GC_AFTER_FRAMES frames ago still stays. The free callback must run
        // before erase, as it reads the GL names from the entry.
        if (frame - it->second.last_used > GC_AFTER_FRAMES) {
            free_entry(it->second);
            it = map.erase(it);
        } else {
            ++it;
        }
    }
}

// Clears both built flags along with the surfaces, so either copy is rebuilt on its next request.
void GlDevice::_free_mesh(GlMesh& m) {
    for (GlSurface& s : m.surfaces) _free_surface(s);
    m.surfaces.clear();
    m.uploaded = false;
    _free_surface(m.depth);
    m.depth_built = false;
}

// Dropping an entry destroys its record, so surface and instance pointers handed out earlier must
// not be kept across this call. A resource drawn again later starts with a new entry and a full
// upload.
void GlDevice::_collect_garbage() {
    drop_unused(_meshes, _frame, [this](GlMesh& m) { _free_mesh(m); });
    drop_unused(_morphs, _frame, [this](GlMorph& m) { _free_surface(m.surface); });
    drop_unused(_offscreen, _frame, [this](ColorTarget& t) { _free_target(t); });
    drop_unused(_textures, _frame, [this](GlTexture& t) {
        glDeleteTextures(1, &t.id);
        _vram_textures -= t.bytes;
    });
    drop_unused(_instances, _frame, [this](GlInstances& i) {
        glDeleteBuffers(1, &i.vbo);
        _vram_buffers -= i.capacity;
    });
}

}  // namespace engine::gl_internal
