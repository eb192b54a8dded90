// The programmable fragment stage of the third generation joined to its contexts: the ARB fragment program (or IL
// text) bound in the context and the fragment shader in force are compiled into pixel-shader records, one per context,
// their constants follow GL state, and the record of the enabled stage becomes the shader that the chip runs.
#pragma once

namespace zrv::gl {

struct CompiledFragmentForm;
struct FragmentProgramRecord;
struct GlContext;

// The CompileFragmentProgram slot. With `force` the program is translated again; otherwise only when its record is new
// or marked for rebuilding. False when it does not fit ("program exceeded native resources" then stands as the
// program error string), when an IL text is refused, or when there is no memory for the record.
bool G3CompileFragmentProgram(GlContext& ctx, FragmentProgramRecord& program, bool force);
// The same from a validation pass, which refreshes the constants only where what they come from may have changed
// since they last were.
bool G3CompileFragmentProgramInPass(GlContext& ctx, FragmentProgramRecord& program);

// The CompileFragmentShader slot: the fragment shader in force. False when it does not fit or no record could be made;
// the context then draws it on the software pipeline.
bool G3CompileFragmentShaderInForce(GlContext& ctx);

// At validation, after the fragment stage, its state or what its constants follow changed: the enabled stage is
// compiled or refreshed, and with neither enabled the context lets go of the program's record. Answers whether the
// enabled stage, if any, has a record that the chip can run.
bool G3UpdateFragmentStage(GlContext& ctx);

// After instruction memory was emptied: none of this context's compiled programs and shaders is resident any more.
void G3MarkFragmentStageRecordsEvicted(GlContext& ctx);

// When a texture unit turns to or from a rectangle target: this context's compiled programs and shaders are
// translated again before their next use.
void G3NoteRectangleUnits(GlContext& ctx);

// The ForgetCompiledForm slot: the block of a compiled program or shader is about to be freed, and neither the
// program's record nor the loaded one may name it any more. The stage finds its record again at its next update. It
// runs while a context is torn down too, whose set-up may not have reached the pixel shaders.
void G3ForgetFreedPixelShaderRecord(GlContext& ctx, const CompiledFragmentForm* form);
// Compiles the enabled stage again, the program or the shader.
void G3RecompileFragmentStage(GlContext& ctx);

}  // namespace zrv::gl
