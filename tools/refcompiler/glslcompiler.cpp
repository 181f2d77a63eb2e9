/*
 * Compiles one GLSL vertex or fragment shader with glslang and turns the resulting tree into the
 * Program form from which cycles and registers are estimated. CompileGlsl drives the path: parse,
 * tidy the log, link, lower the linked tree, estimate it, then list it on request. Lowering walks
 * the tree recursively; its expression methods append operations to the block they are given and
 * return a Value that says where the result lives, so the order of a block is the order of
 * evaluation. Register entities are plain indices shared by operations, symbols and
 * Program::entityRegisters. CallGraphCheck takes glslang's call list away for the duration of the
 * link, so its Run, the link and its Restore have to happen in that order.
 */
#include "glslcompiler.h"

#include "includer.h"

#include <glslang/Include/intermediate.h>
#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <list>
#include <map>
#include <set>
#include <string_view>
#include <memory>
#include <unordered_map>

namespace refc
{

namespace
{

using namespace glslang;

// Scalar components of a type, in 64 bits and saturated: glslang's own count is an int that a
// declaration such as "float a[2147483647];" overflows.
long long WideComponents(const TType& type)
{
    // Product over the array dimensions: float a[3][2] gives 3 * 2 = 6 elements.
    long long elements = 1;
    if (type.isArray() && type.getArraySizes())
    {
        const TArraySizes& sizes = *type.getArraySizes();
        // A dimension whose reported size is below 1 counts as one element, so an array without a
        // size does not turn the product into zero.
        for (int d = 0; d < sizes.getNumDims(); ++d)
            elements = SatMul(elements, std::max(1, sizes.getDimSize(d)));
    }
    long long each = 1;
    if (type.isStruct() && type.getStruct())
    {
        // A struct is a sum over its fields, hence the start at 0: { vec3 a; float b[2]; } gives 3
        // + 2 = 5. Nested structs and arrays are handled by the recursion, and SatAdd keeps the
        // sum from wrapping.
        each = 0;
        for (const TTypeLoc& field : *type.getStruct())
            if (field.type)
                each = SatAdd(each, WideComponents(*field.type));
    }
    else if (type.isMatrix())
    {
        each = static_cast<long long>(type.getMatrixCols()) * type.getMatrixRows();
    }
    else if (type.isVector())
    {
        each = type.getVectorSize();
    }
    // The lower bound of 1 gives a type that has no numeric components, or a struct that adds up
    // to none, the weight of a scalar.
    return SatMul(elements, std::max<long long>(1, each));
}

// The upper bound equals the largest 32-bit int, so the cast cannot change the value; the lower
// bound means no type is counted as free.
int ClampToInt(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, 1, kMaxRegisters));
}

// The width an operation is charged for: 9 for a mat3, 3 for a vec3, 1 for a scalar. Only the
// struct and array branch needs the saturating count, since a single matrix or vector has at most
// 16 components.
int Components(const TType& type)
{
    if (type.isMatrix())
        return type.getMatrixCols() * type.getMatrixRows();
    if (type.isStruct() || type.isArray())
        return ClampToInt(WideComponents(type));
    if (type.isVector())
        return type.getVectorSize();
    return 1;
}

// Number of vec4 registers a value occupies. Structs and arrays are taken as tightly packed, so
// float a[5] needs (5 + 3) / 4 = 2, while a matrix takes a register per column, so a mat3 needs 3.
// The struct and array test has to come first, because an array of matrices also answers to
// isMatrix: mat4 m[2] is 32 components and 8 registers.
int Registers(const TType& type)
{
    if (type.isStruct() || type.isArray())
        return ClampToInt((WideComponents(type) + 3) / 4);
    if (type.isMatrix())
        return type.getMatrixCols() * ((type.getMatrixRows() + 3) / 4);
    return 1;
}

// Storage that is counted as primary attributes when a symbol of it is used. Such values get no
// register entity, so they do not add to the temporary registers.
bool IsStageInput(TStorageQualifier q)
{
    switch (q)
    {
    case EvqVaryingIn:
    case EvqFragCoord:
    case EvqPointCoord:
    case EvqFace:
    case EvqVertexId:
    case EvqInstanceId:
        return true;
    default:
        return false;
    }
}

// Storage that lives in temporary registers: locals, globals and function parameters of each
// direction. Whatever falls to the default, such as uniforms and stage outputs, keeps entity -1
// and is invisible to the register count.
bool IsRegisterStorage(TStorageQualifier q)
{
    switch (q)
    {
    case EvqTemporary:
    case EvqGlobal:
    case EvqIn:
    case EvqOut:
    case EvqInOut:
    case EvqConstReadOnly:
        return true;
    default:
        return false;
    }
}

// Listing name of a binary operator. A compound assignment shares the name of its plain operator
// because the write shows in the destination instead: a += b is listed as "add a, b" with a as
// what is written. An operator not named here is shown as "op".
const char* BinaryName(TOperator op)
{
    switch (op)
    {
    case EOpAdd:
    case EOpAddAssign:
        return "add";
    case EOpSub:
    case EOpSubAssign:
        return "sub";
    case EOpMul:
    case EOpMulAssign:
    case EOpVectorTimesScalar:
    case EOpMatrixTimesScalar:
    case EOpVectorTimesScalarAssign:
    case EOpMatrixTimesScalarAssign:
        return "mul";
    case EOpVectorTimesMatrix:
    case EOpVectorTimesMatrixAssign:
        return "vecmat";
    case EOpMatrixTimesVector:
        return "matvec";
    case EOpMatrixTimesMatrix:
    case EOpMatrixTimesMatrixAssign:
        return "matmul";
    case EOpDiv:
    case EOpDivAssign:
        return "div";
    case EOpMod:
    case EOpModAssign:
        return "mod";
    case EOpRightShift:
    case EOpRightShiftAssign:
        return "shr";
    case EOpLeftShift:
    case EOpLeftShiftAssign:
        return "shl";
    case EOpAnd:
    case EOpAndAssign:
        return "and";
    case EOpInclusiveOr:
    case EOpInclusiveOrAssign:
        return "or";
    case EOpExclusiveOr:
    case EOpExclusiveOrAssign:
        return "xor";
    case EOpEqual:
    case EOpVectorEqual:
        return "cmp_eq";
    case EOpNotEqual:
    case EOpVectorNotEqual:
        return "cmp_ne";
    case EOpLessThan:
        return "cmp_lt";
    case EOpGreaterThan:
        return "cmp_gt";
    case EOpLessThanEqual:
        return "cmp_le";
    case EOpGreaterThanEqual:
        return "cmp_ge";
    case EOpLogicalOr:
        return "lor";
    case EOpLogicalXor:
        return "lxor";
    case EOpLogicalAnd:
        return "land";
    case EOpIndexIndirect:
        return "index";
    default:
        return "op";
    }
}

// Cost class of a binary operator, chosen by the operator alone; the operand types only matter
// through the component count that Binary works out.
OpClass BinaryClass(TOperator op)
{
    switch (op)
    {
    case EOpDiv:
    case EOpDivAssign:
    case EOpMod:
    case EOpModAssign:
        return OpClass::Transcendental; // a reciprocal and a multiply
    default:
        return OpClass::Arithmetic;
    }
}

// Listing name and cost class of a built-in function. A null name means the operator is not in the
// table, and the callers then print "op".
struct Builtin
{
    const char* name;
    OpClass cls;
};

// Used for unary nodes and for built-in calls that arrive as aggregates. Comparison operators
// therefore appear both here and in BinaryName: lessThan(a, b) as a call is listed as "lessThan",
// while a < b as a binary node is listed as "cmp_lt".
Builtin BuiltinOf(TOperator op)
{
    switch (op)
    {
    case EOpSin:
        return {"sin", OpClass::Transcendental};
    case EOpCos:
        return {"cos", OpClass::Transcendental};
    case EOpTan:
        return {"tan", OpClass::Transcendental};
    case EOpAsin:
        return {"asin", OpClass::Transcendental};
    case EOpAcos:
        return {"acos", OpClass::Transcendental};
    case EOpAtan:
        return {"atan", OpClass::Transcendental};
    case EOpSinh:
        return {"sinh", OpClass::Transcendental};
    case EOpCosh:
        return {"cosh", OpClass::Transcendental};
    case EOpTanh:
        return {"tanh", OpClass::Transcendental};
    case EOpAsinh:
        return {"asinh", OpClass::Transcendental};
    case EOpAcosh:
        return {"acosh", OpClass::Transcendental};
    case EOpAtanh:
        return {"atanh", OpClass::Transcendental};
    case EOpPow:
        return {"pow", OpClass::Transcendental};
    case EOpExp:
        return {"exp", OpClass::Transcendental};
    case EOpLog:
        return {"log", OpClass::Transcendental};
    case EOpExp2:
        return {"exp2", OpClass::Transcendental};
    case EOpLog2:
        return {"log2", OpClass::Transcendental};
    case EOpSqrt:
        return {"sqrt", OpClass::Transcendental};
    case EOpInverseSqrt:
        return {"rsq", OpClass::Transcendental};
    case EOpLength:
        return {"length", OpClass::Transcendental};
    case EOpDistance:
        return {"distance", OpClass::Transcendental};
    case EOpNormalize:
        return {"normalize", OpClass::Transcendental};
    case EOpRefract:
        return {"refract", OpClass::Transcendental};
    case EOpModf:
        return {"modf", OpClass::Arithmetic};
    case EOpRadians:
        return {"radians", OpClass::Arithmetic};
    case EOpDegrees:
        return {"degrees", OpClass::Arithmetic};
    case EOpAbs:
        return {"abs", OpClass::Arithmetic};
    case EOpSign:
        return {"sign", OpClass::Arithmetic};
    case EOpFloor:
        return {"floor", OpClass::Arithmetic};
    case EOpTrunc:
        return {"trunc", OpClass::Arithmetic};
    case EOpRound:
        return {"round", OpClass::Arithmetic};
    case EOpRoundEven:
        return {"roundeven", OpClass::Arithmetic};
    case EOpCeil:
        return {"ceil", OpClass::Arithmetic};
    case EOpFract:
        return {"fract", OpClass::Arithmetic};
    case EOpMin:
        return {"min", OpClass::Arithmetic};
    case EOpMax:
        return {"max", OpClass::Arithmetic};
    case EOpClamp:
        return {"clamp", OpClass::Arithmetic};
    case EOpMix:
        return {"mix", OpClass::Arithmetic};
    case EOpStep:
        return {"step", OpClass::Arithmetic};
    case EOpSmoothStep:
        return {"smoothstep", OpClass::Arithmetic};
    case EOpDot:
        return {"dot", OpClass::Arithmetic};
    case EOpCross:
        return {"cross", OpClass::Arithmetic};
    case EOpFaceForward:
        return {"faceforward", OpClass::Arithmetic};
    case EOpReflect:
        return {"reflect", OpClass::Arithmetic};
    case EOpFma:
        return {"fma", OpClass::Arithmetic};
    case EOpDPdx:
    case EOpDPdxFine:
    case EOpDPdxCoarse:
        return {"dfdx", OpClass::Arithmetic};
    case EOpDPdy:
    case EOpDPdyFine:
    case EOpDPdyCoarse:
        return {"dfdy", OpClass::Arithmetic};
    case EOpFwidth:
    case EOpFwidthFine:
    case EOpFwidthCoarse:
        return {"fwidth", OpClass::Arithmetic};
    case EOpNegative:
        return {"neg", OpClass::Arithmetic};
    case EOpLogicalNot:
    case EOpVectorLogicalNot:
        return {"not", OpClass::Arithmetic};
    case EOpBitwiseNot:
        return {"bitnot", OpClass::Arithmetic};
    case EOpAny:
        return {"any", OpClass::Arithmetic};
    case EOpAll:
        return {"all", OpClass::Arithmetic};
    case EOpOuterProduct:
        return {"outerproduct", OpClass::Arithmetic};
    case EOpTranspose:
        // A transpose only rearranges components, so it is classed as a move and not as
        // arithmetic.
        return {"transpose", OpClass::Move};
    case EOpDeterminant:
        return {"determinant", OpClass::Arithmetic};
    case EOpMatrixInverse:
        return {"inverse", OpClass::Transcendental};
    case EOpIsNan:
        return {"isnan", OpClass::Arithmetic};
    case EOpIsInf:
        return {"isinf", OpClass::Arithmetic};
    case EOpLessThan:
        return {"lessThan", OpClass::Arithmetic};
    case EOpGreaterThan:
        return {"greaterThan", OpClass::Arithmetic};
    case EOpLessThanEqual:
        return {"lessThanEqual", OpClass::Arithmetic};
    case EOpGreaterThanEqual:
        return {"greaterThanEqual", OpClass::Arithmetic};
    case EOpVectorEqual:
        return {"equal", OpClass::Arithmetic};
    case EOpVectorNotEqual:
        return {"notEqual", OpClass::Arithmetic};
    case EOpMod:
        return {"mod", OpClass::Transcendental};
    case EOpFloatBitsToInt:
    case EOpFloatBitsToUint:
    case EOpIntBitsToFloat:
    case EOpUintBitsToFloat:
        // Reinterpreting bits changes the type and not the value in the register, so these are
        // classed as moves.
        return {"bitcast", OpClass::Move};
    default:
        // An operator without an entry still costs an arithmetic operation, so that it does not
        // drop out of the totals.
        return {nullptr, OpClass::Arithmetic};
    }
}

// Only the listing depends on this name; the cost class of a texture or image operation is set by
// Aggregate. Size queries and subpass loads, for example, are shown as "sample".
const char* TextureName(TOperator op)
{
    switch (op)
    {
    case EOpTexture:
        return "texture";
    case EOpTextureProj:
        return "textureProj";
    case EOpTextureLod:
        return "textureLod";
    case EOpTextureOffset:
        return "textureOffset";
    case EOpTextureFetch:
        return "texelFetch";
    case EOpTextureFetchOffset:
        return "texelFetchOffset";
    case EOpTextureProjOffset:
        return "textureProjOffset";
    case EOpTextureLodOffset:
        return "textureLodOffset";
    case EOpTextureProjLod:
        return "textureProjLod";
    case EOpTextureProjLodOffset:
        return "textureProjLodOffset";
    case EOpTextureGrad:
        return "textureGrad";
    case EOpTextureGradOffset:
        return "textureGradOffset";
    case EOpTextureProjGrad:
        return "textureProjGrad";
    case EOpTextureProjGradOffset:
        return "textureProjGradOffset";
    case EOpTextureGather:
        return "textureGather";
    case EOpTextureGatherOffset:
        return "textureGatherOffset";
    case EOpTextureGatherOffsets:
        return "textureGatherOffsets";
    case EOpImageLoad:
        return "imageLoad";
    case EOpImageStore:
        return "imageStore";
    default:
        return "sample";
    }
}

// A read of texels (not a query of sizes or levels, not a store).
bool IsRead(TOperator op)
{
    // Anything not listed counts as a read. A further query or store operator has to be added
    // here, or its calls would be counted among the non-dependent reads and would mark their
    // function as one that reads textures.
    switch (op)
    {
    case EOpImageStore:
    case EOpImageQuerySize:
    case EOpImageQuerySamples:
    case EOpTextureQuerySize:
    case EOpTextureQueryLod:
    case EOpTextureQueryLevels:
    case EOpTextureQuerySamples:
        return false;
    default:
        return true;
    }
}

// An operand as the compiled code sees it.
struct Value
{
    // Text for the listing. Swizzles, fields and indices are appended to it while the entity stays
    // that of the whole variable, so the name can be more precise than the register bookkeeping.
    std::string name;
    int entity = -1;    // register entity, -1 for uniforms, inputs, outputs and constants
    // While this is set, Store may redirect that operation to another destination instead of
    // adding a move. Code that returns a variable or a part of a value must clear it, or a later
    // store would overwrite the destination of the wrong operation.
    bool fresh = false; // a temporary produced by the operation emitted last
    bool stageInput = false;
    bool directSymbol = false;
    // Spreads through Emit from operands to results and through variables by way of MarkFetched. A
    // texture read whose coordinate carries it is a dependent read.
    bool fetched = false; // computed from the result of a texture or image read
};

// Lowers one linked tree into one Program. Expression evaluates a node and returns its Value,
// Statement handles nodes that leave none, and the two call each other as the tree nests. The tree
// and the program are held by reference and must outlive the object; Run is meant to be called
// once on an empty Program.
class Lowering
{
public:
    Lowering(const TIntermediate& intermediate, Program& program) : m_intermediate(intermediate), m_program(program) {}

    // Works in two passes over the top level of the tree: the first gives the functions their
    // indices, the second lowers bodies and global initializers. The attribute count comes last
    // because stage inputs are only discovered when code uses them.
    void Run()
    {
        TIntermAggregate* root =
            m_intermediate.getTreeRoot() ? m_intermediate.getTreeRoot()->getAsAggregate() : nullptr;
        // Without a tree the Program stays as it was, with entry at -1 and no functions.
        if (!root)
            return;
        // Functions are numbered first so that calls can refer to bodies lowered later.
        for (TIntermNode* child : root->getSequence())
        {
            TIntermAggregate* aggregate = child->getAsAggregate();
            if (aggregate && aggregate->getOp() == EOpFunction)
            {
                // glslang's name carries the parameter types, which keeps overloads apart as keys
                // of the index. The listing shows only the part before the parenthesis, so
                // "shade(vf3;" becomes "shade".
                const std::string name(aggregate->getName().c_str());
                m_functionIndex[name] = static_cast<int>(m_program.functions.size());
                Function function;
                function.name = name.substr(0, name.find('('));
                m_program.functions.push_back(std::move(function));
                // A main without parameters has exactly this mangled form, so no other function or
                // overload can be taken for the entry.
                if (name == "main(")
                    m_program.entry = m_functionIndex[name];
            }
        }
        for (TIntermNode* child : root->getSequence())
        {
            TIntermAggregate* aggregate = child->getAsAggregate();
            // This aggregate names declared globals and holds no code. Skipping it also keeps
            // inputs that are declared but not used out of the attribute count.
            if (aggregate && aggregate->getOp() == EOpLinkerObjects)
                continue;
            if (aggregate && aggregate->getOp() == EOpFunction)
            {
                const int index = m_functionIndex[std::string(aggregate->getName().c_str())];
                // Aggregate reads this to record which function contains a texture read, so it has
                // to be set before the body is lowered.
                m_currentFunction = index;
                Block body;
                for (TIntermNode* part : aggregate->getSequence())
                {
                    TIntermAggregate* inner = part->getAsAggregate();
                    if (inner && inner->getOp() == EOpParameters)
                    {
                        // Called for its side effect: Symbol creates the register entity of the
                        // parameter, so parameters are numbered ahead of the locals of the body.
                        for (TIntermNode* param : inner->getSequence())
                            if (TIntermSymbol* symbol = param->getAsSymbolNode())
                                Symbol(symbol);
                        continue;
                    }
                    Statement(part, body);
                }
                // The closing return of a function is where its code ends, not a jump; only
                // writing the returned value costs anything.
                if (!body.empty() && body.back().kind == Item::Kind::Op &&
                    body.back().instr.op.compare(0, 3, "ret") == 0)
                {
                    // Both tests are needed. "return;" has the bare text "ret" and disappears, but
                    // "return 1.0;" has the text "ret 1" and also reads no register; it stays as a
                    // move, like a return of a computed value.
                    if (body.back().instr.uses.empty() && body.back().instr.op == "ret")
                        body.pop_back();
                    else
                        body.back().instr.cls = OpClass::Move;
                }
                m_program.functions[static_cast<size_t>(index)].body = std::move(body);
                continue;
            }
            // Code outside functions belongs to none, which -1 records. Its operations, mainly
            // initializers of globals, are collected in tree order into the block that runs once
            // before the entry function.
            m_currentFunction = -1;
            Statement(child, m_program.globalInit);
        }
        long long attributes = 0;
        // Each input is in the map once however often it is read, so this sums the registers of
        // the distinct inputs used. SatAdd guards the sum and the min below brings it into the
        // range of an int.
        for (const auto& [id, slots] : m_inputs)
            attributes = SatAdd(attributes, slots);
        m_program.primaryAttributes = static_cast<int>(std::min(attributes, kMaxRegisters));
    }

private:
    // An entity is the index of its entry in entityRegisters, so numbers are dense, follow the
    // order of creation and are not reused.
    int NewEntity(const std::string& name, int registers)
    {
        m_program.entityRegisters.push_back(registers);
        return static_cast<int>(m_program.entityRegisters.size()) - 1;
    }

    // The table grows only when something is marked, so an entity past its end is simply one that
    // was not marked. The -1 of uniforms, inputs and constants gives false.
    bool Fetched(int entity) const
    {
        return entity >= 0 && static_cast<size_t>(entity) < m_fetchedEntities.size() &&
               m_fetchedEntities[static_cast<size_t>(entity)];
    }

    // Marks are permanent for the whole lowering, across functions and blocks. Entity -1, as for a
    // stage output, has nothing to mark.
    void MarkFetched(int entity)
    {
        if (entity < 0)
            return;
        // Marking entity 7 in a table of 3 grows it to 8, with the entries in between left at 0.
        if (static_cast<size_t>(entity) >= m_fetchedEntities.size())
            m_fetchedEntities.resize(static_cast<size_t>(entity) + 1, 0);
        m_fetchedEntities[static_cast<size_t>(entity)] = 1;
    }

    // A new temporary with its own entity, sized for its type. The counter runs on through the
    // whole program, so a name such as t12 stands for one temporary in the listing.
    Value Temp(const TType& type)
    {
        Value value;
        value.name = "t" + std::to_string(m_temps++);
        value.entity = NewEntity(value.name, Registers(type));
        value.fresh = true;
        return value;
    }

    // Resolves a variable without emitting code. The first use of a register variable creates its
    // entity and later uses find the same one; a stage input is noted for the attribute count;
    // other storage is known by name only.
    Value Symbol(TIntermSymbol* symbol)
    {
        Value value;
        value.name = symbol->getName().c_str();
        // Members of a block without an instance name hang on a symbol that glslang names "anon@"
        // and a number, which would mean nothing in the listing.
        if (value.name.empty() || value.name.compare(0, 5, "anon@") == 0)
            value.name = "block";
        value.directSymbol = true;
        const TStorageQualifier storage = symbol->getQualifier().storage;
        if (IsRegisterStorage(storage))
        {
            // The key is glslang's symbol id and not the name, since an inner scope may declare a
            // variable with the name of an outer one.
            auto it = m_symbols.find(symbol->getId());
            if (it == m_symbols.end())
                it = m_symbols.emplace(symbol->getId(), NewEntity(value.name, Registers(symbol->getType()))).first;
            value.entity = it->second;
            value.fetched = Fetched(value.entity);
        }
        else if (IsStageInput(storage))
        {
            value.stageInput = true;
            // Assignment by id keeps an input from being counted again: a vec3 read five times
            // still adds 1 register.
            m_inputs[symbol->getId()] = Registers(symbol->getType());
        }
        return value;
    }

    // Where an operation comes from: its line and, for an included file, the file's index.
    void Locate(Instr& instr, const TIntermNode* node)
    {
        const TSourceLoc& loc = node->getLoc();
        instr.line = loc.line;
        instr.file = FileIndex(loc);
        // The front end places a call or a constructor at its closing parenthesis; a call split
        // over several lines belongs to the line where it starts, which is where its first
        // argument is (or an earlier one).
        const TIntermAggregate* aggregate = node->getAsAggregate();
        // Sequences and scopes hold statements and not arguments, so their first child says
        // nothing about where a call began.
        if (aggregate && aggregate->getOp() != EOpSequence && aggregate->getOp() != EOpScope &&
            !aggregate->getSequence().empty())
        {
            const TIntermNode* first = aggregate->getSequence().front();
            const TSourceLoc& start = first ? first->getLoc() : loc;
            // Line numbers compare only within one file. The name pointers are compared first,
            // which also covers the main file, where both are null; the text comparison catches
            // equal names held in different strings.
            const bool sameFile = start.name == loc.name || (start.name && loc.name && *start.name == *loc.name);
            // The line can only move up. A start line of 0 means the argument has no place in the
            // source, and the node's own line is kept.
            if (sameFile && start.line > 0 && start.line < instr.line)
                instr.line = start.line;
        }
    }

    // Returns the index of a node's file in Program::files, adding the name at its first use. A
    // location without a name belongs to the main file, index 0.
    int FileIndex(const TSourceLoc& loc)
    {
        if (!loc.name || loc.name->empty())
            return 0;
        // A shortcut for runs of nodes that share one name string, which saves building and
        // hashing the name. A different pointer with the same text is still right, as it reaches
        // the same index through m_files.
        if (loc.name == m_lastName)
            return m_lastFile;
        const std::string name(loc.name->c_str());
        auto it = m_files.find(name);
        if (it == m_files.end())
        {
            it = m_files.emplace(name, static_cast<int>(m_program.files.size())).first;
            m_program.files.push_back(name);
        }
        m_lastName = loc.name;
        m_lastFile = it->second;
        return it->second;
    }

    // Appends one operation and returns the temporary it writes, or an empty Value when
    // producesValue is false. The text is the name followed by the operands, as in "add a, b".
    // Several callers adjust out.back() straight afterwards, so the new operation has to be the
    // last thing in the block when this returns.
    Value Emit(Block& out, const TIntermNode* node, OpClass cls, int components, const std::string& op,
               const std::vector<Value>& sources, const TType& resultType, bool producesValue = true)
    {
        Item item;
        Locate(item.instr, node);
        item.instr.cls = cls;
        item.instr.components = components;
        item.instr.op = op;
        for (size_t i = 0; i < sources.size(); ++i)
        {
            item.instr.op += i == 0 ? " " : ", ";
            item.instr.op += sources[i].name;
            // Only operands held in registers are recorded as uses; constants, uniforms and stage
            // inputs show up in the text alone and keep no register live.
            if (sources[i].entity >= 0)
                item.instr.uses.push_back(sources[i].entity);
        }
        Value result;
        if (producesValue)
        {
            result = Temp(resultType);
            item.instr.dest = result.name;
            item.instr.def = result.entity;
            // One operand that came from a texture read is enough to make the result count as
            // fetched.
            for (const Value& source : sources)
                result.fetched = result.fetched || source.fetched;
        }
        out.push_back(std::move(item));
        return result;
    }

    // Writes the value into target: the operation that produced a fresh temporary writes the
    // target directly, anything else needs a move.
    void Store(Block& out, const TIntermNode* node, const Value& target, const Value& value, const TType& type)
    {
        // A variable that ever holds a fetched value is taken as fetched wherever it is read.
        if (value.fetched)
            MarkFetched(target.entity);
        // For a = b + c, Emit has produced "add b, c" writing t5; the operation is changed to
        // write a, and t5 disappears from the code. This is valid only if the last item is the one
        // that defines the value, as lowering the target may have added operations after it. An
        // if, loop or switch item holds a test and writes nothing; a call may be redirected.
        if (value.fresh && !out.empty() && out.back().kind != Item::Kind::If && out.back().kind != Item::Kind::Loop &&
            out.back().kind != Item::Kind::Switch && out.back().instr.def == value.entity)
        {
            out.back().instr.dest = target.name;
            out.back().instr.def = target.entity;
            return;
        }
        // Reached for variables, constants, stage inputs and parts of values, and for a temporary
        // whose operation is no longer last.
        Item item;
        Locate(item.instr, node);
        item.instr.cls = OpClass::Move;
        item.instr.components = Components(type);
        item.instr.dest = target.name;
        item.instr.op = "mov " + value.name;
        if (value.entity >= 0)
            item.instr.uses.push_back(value.entity);
        item.instr.def = target.entity;
        out.push_back(std::move(item));
    }

    // Shows at most four components, in parentheses when there is more than one: vec2(1.0, 0.5)
    // gives "(1,0.5)", a single 3u gives "3u", and an identity mat3 gives "(1,0,0,0,...)".
    static std::string ConstantText(const TIntermConstantUnion* constant)
    {
        const TConstUnionArray& values = constant->getConstArray();
        std::string text;
        const int count = std::min(values.size(), 4);
        for (int i = 0; i < count; ++i)
        {
            if (i)
                text += ",";
            char buffer[48];
            switch (values[i].getType())
            {
            case EbtFloat:
            case EbtDouble:
            case EbtFloat16:
                std::snprintf(buffer, sizeof buffer, "%g", values[i].getDConst());
                break;
            case EbtInt:
                std::snprintf(buffer, sizeof buffer, "%d", values[i].getIConst());
                break;
            case EbtUint:
                std::snprintf(buffer, sizeof buffer, "%uu", values[i].getUConst());
                break;
            case EbtBool:
                std::snprintf(buffer, sizeof buffer, "%s", values[i].getBConst() ? "true" : "false");
                break;
            default:
                // A constant of a type without a format here is shown as a plain letter, so the
                // buffer holds text in each case of the switch.
                std::snprintf(buffer, sizeof buffer, "c");
                break;
            }
            text += buffer;
        }
        if (values.size() > 4)
            text += ",...";
        return values.size() > 1 ? "(" + text + ")" : text;
    }

    // Lowers a node for its value. Operations go to the end of out, operands ahead of the
    // operation that uses them; symbols and constants add none. Nodes that have no value are
    // passed on and give an empty Value.
    Value Expression(TIntermNode* node, Block& out)
    {
        // Callers rely on this for optional parts, such as an if without else or a loop without a
        // step.
        if (!node)
            return {};
        if (TIntermSymbol* symbol = node->getAsSymbolNode())
            return Symbol(symbol);
        if (TIntermConstantUnion* constant = node->getAsConstantUnion())
        {
            Value value;
            value.name = ConstantText(constant);
            return value;
        }
        if (TIntermBinary* binary = node->getAsBinaryNode())
            return Binary(binary, out);
        if (TIntermUnary* unary = node->getAsUnaryNode())
            return Unary(unary, out);
        if (TIntermAggregate* aggregate = node->getAsAggregate())
            return Aggregate(aggregate, out);
        if (TIntermSelection* selection = node->getAsSelectionNode())
        {
            // glslang uses one node type for both forms: a void selection is an if statement, a
            // typed one is the ?: operator.
            if (selection->getBasicType() == EbtVoid)
            {
                Selection(selection, out);
                return {};
            }
            // Both sides of ?: are lowered into the same block and so both are counted, followed
            // by a select that reads all three values. No branch is created.
            const Value condition = Expression(selection->getCondition(), out);
            const Value whenTrue = Expression(selection->getTrueBlock(), out);
            const Value whenFalse = Expression(selection->getFalseBlock(), out);
            return Emit(out, selection, OpClass::Arithmetic, Components(selection->getType()), "select",
                        {condition, whenTrue, whenFalse}, selection->getType());
        }
        // Loops, switches and branches arrive here; they have effects but leave no value to
        // return.
        Statement(node, out);
        return {};
    }

    // Handles four kinds of node: plain assignment, access to a fixed component, field or element,
    // the comma operator, and operators that compute. Compound assignments are computed like the
    // plain operator and then redirected to their left side.
    Value Binary(TIntermBinary* binary, Block& out)
    {
        const TOperator op = binary->getOp();
        switch (op)
        {
        case EOpAssign:
        {
            Value target;
            TIntermBinary* element = binary->getLeft()->getAsBinaryNode();
            const bool throughIndex = element && element->getOp() == EOpIndexIndirect;
            if (throughIndex)
            {
                // A store through a computed index: the index is an address, the array the target.
                Value array = Expression(element->getLeft(), out);
                const Value index = Expression(element->getRight(), out);
                // The address operation reads the array and the index but defines nothing. It is
                // kept as an operation of its own so that the computed index has a cost.
                Emit(out, element, OpClass::Arithmetic, 1, "address", {array, index}, element->getType(), false);
                target = array;
                // The listing shows the element, as in "a[t3]", while the entity stays that of the
                // array, so a store to one element counts as a write of the array.
                target.name += "[" + index.name + "]";
                target.fresh = false;
            }
            // The value is lowered before a directly named target, so the operation that produced
            // it is normally still the last in the block when Store looks for it.
            const Value value = Expression(binary->getRight(), out);
            if (!throughIndex)
                target = Expression(binary->getLeft(), out);
            Store(out, binary, target, value, binary->getType());
            // With fresh cleared, a = b = c + d gives an add that writes b and then a move from b
            // to a. Were it left set, the outer Store could redirect the add to a and the write to
            // b would be lost.
            Value result = target;
            result.fresh = false;
            return result;
        }
        // Access at a fixed position emits nothing: only the name grows, and the entity remains
        // that of the whole value. Reading v.x therefore keeps all of v live.
        case EOpIndexDirect:
        case EOpIndexDirectStruct:
        case EOpVectorSwizzle:
        {
            Value base = Expression(binary->getLeft(), out);
            // A part is narrower than what the producing operation writes, so storing it must
            // become a move and must not redirect that operation.
            base.fresh = false;
            base.directSymbol = false;
            if (op == EOpVectorSwizzle)
            {
                std::string mask = ".";
                if (TIntermAggregate* selectors = binary->getRight()->getAsAggregate())
                {
                    static const char kXyzw[] = "xyzw";
                    // The mask with 3 keeps the position inside the four letters whatever the
                    // constant holds.
                    for (TIntermNode* selector : selectors->getSequence())
                        if (TIntermConstantUnion* c = selector->getAsConstantUnion())
                            mask += kXyzw[c->getConstArray()[0].getIConst() & 3];
                }
                base.name += mask;
            }
            else if (op == EOpIndexDirectStruct)
            {
                const TTypeList* fields = binary->getLeft()->getType().getStruct();
                const TIntermConstantUnion* c = binary->getRight()->getAsConstantUnion();
                const int index = c ? c->getConstArray()[0].getIConst() : 0;
                // A field that cannot be resolved leaves the name as it was; only the listing is
                // affected.
                if (fields && index >= 0 && index < static_cast<int>(fields->size()))
                    base.name += "." + std::string((*fields)[static_cast<size_t>(index)].type->getFieldName().c_str());
            }
            else
            {
                const TIntermConstantUnion* c = binary->getRight()->getAsConstantUnion();
                const int index = c ? c->getConstArray()[0].getIConst() : 0;
                const TType& baseType = binary->getLeft()->getType();
                // Vector components get a letter and other types a bracket: v[2] becomes "v.z",
                // while m[2] on a matrix or an array stays "m[2]".
                if (baseType.isVector() && !baseType.isArray() && index >= 0 && index < 4)
                    base.name += std::string(".") + "xyzw"[index];
                else
                    base.name += "[" + std::to_string(index) + "]";
            }
            return base;
        }
        case EOpComma:
            Expression(binary->getLeft(), out);
            return Expression(binary->getRight(), out);
        default:
            break;
        }
        const Value left = Expression(binary->getLeft(), out);
        const Value right = Expression(binary->getRight(), out);
        // The widest of result and operands sets the cost. Comparing two vec4 yields a single bool
        // but works on 4 components, and a float times a vec3 counts as 3.
        int components = std::max({Components(binary->getType()), Components(binary->getLeft()->getType()),
                                   Components(binary->getRight()->getType())});
        if (op == EOpIndexIndirect)
            components = 1; // an address computation; the element is read where it is used
        if (op == EOpMatrixTimesMatrix || op == EOpMatrixTimesMatrixAssign)
        {
            const TType& l = binary->getLeft()->getType();
            const TType& r = binary->getRight()->getType();
            // Counts the scalar multiplications: 4 * 4 * 4 = 64 for two mat4, and for a left side
            // of 3 rows and 2 columns times a right side of 4 columns, 3 * 2 * 4 = 24.
            components = l.getMatrixRows() * l.getMatrixCols() * r.getMatrixCols();
        }
        // Relies on glslang declaring the compound assignment operators as one unbroken range
        // between these two enumerators.
        const bool assigns = op >= EOpAddAssign && op <= EOpRightShiftAssign;
        Value result = Emit(out, binary, BinaryClass(op), components, BinaryName(op), {left, right}, binary->getType());
        if (assigns)
        {
            // The temporary made by Emit is replaced by the left side, so x += y is one operation
            // that reads x and y and writes x, with no move after it.
            out.back().instr.dest = left.name;
            out.back().instr.def = left.entity;
            if (result.fetched)
                MarkFetched(left.entity);
            Value target = left;
            target.fresh = false;
            return target;
        }
        if (op == EOpIndexIndirect)
            result.directSymbol = false;
        return result;
    }

    // Lowers the operand first and then adds one operation, except for a plain object copy, which
    // adds none. The width is the larger of operand and result, so any() on a bvec4 counts as 4.
    Value Unary(TIntermUnary* unary, Block& out)
    {
        const TOperator op = unary->getOp();
        const Value operand = Expression(unary->getOperand(), out);
        const int components = std::max(Components(unary->getType()), Components(unary->getOperand()->getType()));
        switch (op)
        {
        case EOpPostIncrement:
        case EOpPreIncrement:
        case EOpPostDecrement:
        case EOpPreDecrement:
        {
            const bool increment = op == EOpPostIncrement || op == EOpPreIncrement;
            // Handled like a compound assignment: i++ becomes "add i, 1", and its destination is
            // changed from the new temporary to i itself.
            Emit(out, unary, OpClass::Arithmetic, components, increment ? "add" : "sub", {operand, Value{"1"}},
                 unary->getType());
            out.back().instr.dest = operand.name;
            out.back().instr.def = operand.entity;
            Value target = operand;
            target.fresh = false;
            return target;
        }
        default:
            break;
        }
        // Type conversions are one range of glslang's enumerators and cost a move. The range test
        // depends on their order in the enumeration.
        if (op >= EOpConvInt8ToBool && op <= EOpConvDoubleToFloat)
            return Emit(out, unary, OpClass::Move, components, "cvt", {operand}, unary->getType());
        // No operation is added; the operand itself stands for the copy.
        if (op == EOpCopyObject)
            return operand;
        const Builtin builtin = BuiltinOf(op);
        return Emit(out, unary, builtin.cls, components, builtin.name ? builtin.name : "op", {operand},
                    unary->getType());
    }

    // Aggregates cover much of the tree: statement lists, user calls, constructors, texture and
    // image operations, and built-ins with several arguments. Statement lists return before
    // arguments are evaluated; for the others the arguments are lowered left to right into out,
    // ahead of the operation itself.
    Value Aggregate(TIntermAggregate* aggregate, Block& out)
    {
        const TOperator op = aggregate->getOp();
        TIntermSequence& sequence = aggregate->getSequence();
        if (op == EOpSequence || op == EOpScope || op == EOpNull)
        {
            Value last;
            for (size_t i = 0; i < sequence.size(); ++i)
            {
                // Loops are picked out here and not left to Expression because the statement
                // before the loop usually sets the counter, and TripCount needs it. The first
                // statement of a list has none before it.
                if (TIntermLoop* loop = sequence[i]->getAsLoopNode())
                {
                    Loop(loop, i > 0 ? sequence[i - 1] : nullptr, out);
                    last = {};
                }
                else
                {
                    last = Expression(sequence[i], out);
                }
            }
            return last;
        }
        if (op == EOpLinkerObjects || op == EOpParameters || op == EOpFunction)
            return {};
        std::vector<Value> sources;
        // Operations inside an argument are appended now, so they stand before the call or
        // built-in that uses their result.
        for (TIntermNode* argument : sequence)
            sources.push_back(Expression(argument, out));
        int components = Components(aggregate->getType());
        // As in Binary, the widest operand counts: dot of two vec3 returns 1 component but is
        // charged for 3.
        for (TIntermNode* argument : sequence)
            if (TIntermTyped* typed = argument->getAsTyped())
                components = std::max(components, Components(typed->getType()));
        if (op == EOpFunctionCall)
        {
            const std::string name(aggregate->getName().c_str());
            auto it = m_functionIndex.find(name);
            const bool returns = aggregate->getBasicType() != EbtVoid;
            // A call to a function that has no body in the tree is listed under its own name as a
            // single arithmetic operation, since there is no block to count.
            if (it == m_functionIndex.end())
                return Emit(out, aggregate, OpClass::Arithmetic, components, name.substr(0, name.find('(')), sources,
                            aggregate->getType(), returns);
            Value result = Emit(out, aggregate, OpClass::Branch, 1, "call " + name.substr(0, name.find('(')), sources,
                                aggregate->getType(), returns);
            // What a function that reads textures returns may come from a read.
            result.fetched = result.fetched || m_fetchingFunctions.count(it->second) > 0;
            // Emit made an ordinary operation, which is now turned into a call. The index comes
            // from the first pass of Run, so the callee's body need not have been lowered yet. The
            // item itself is only a branch of width 1; what the callee does is found through the
            // index.
            out.back().kind = Item::Kind::Call;
            out.back().callee = it->second;
            return result;
        }
        if (aggregate->isConstructor())
        {
            // Narrowing or keeping a single value, as in vec2(v) for a vec4 v, is a plain move.
            // vec4(1.0) has one source but needs 4 components from 1, so it goes on to
            // "construct".
            if (sources.size() == 1 &&
                Components(aggregate->getType()) <= Components(sequence[0]->getAsTyped()->getType()))
                return Emit(out, aggregate, OpClass::Move, Components(aggregate->getType()), "mov", sources,
                            aggregate->getType());
            return Emit(out, aggregate, OpClass::Move, Components(aggregate->getType()), "construct", sources,
                        aggregate->getType());
        }
        if (aggregate->isTexture() || aggregate->isImage() || op == EOpSubpassLoad || op == EOpSubpassLoadMS)
        {
            // An image store is void and gets no destination. In the operand list of a texture
            // operation the sampler or image is first and the coordinate second; the size test
            // further down covers a subpass load, which may have no coordinate.
            const bool producesValue = aggregate->getBasicType() != EbtVoid;
            Value result = Emit(out, aggregate, OpClass::Texture, components, TextureName(op), sources,
                                aggregate->getType(), producesValue);
            // Every read site whose coordinate does not come from another read can be issued
            // without waiting for one; queries and stores read no texels.
            if (IsRead(op) && sources.size() > 1 && !sources[1].fetched)
                out.back().instr.nonDependentSample = true;
            // Lets a later call to this function treat its result as fetched. Reads in global
            // initializers are recorded under -1, which no callee index equals.
            if (IsRead(op))
                m_fetchingFunctions.insert(m_currentFunction);
            result.fetched = true;
            return result;
        }
        const Builtin builtin = BuiltinOf(op);
        if (op == EOpMatrixTimesMatrix && sequence.size() == 2)
        {
            const TType& l = sequence[0]->getAsTyped()->getType();
            const TType& r = sequence[1]->getAsTyped()->getType();
            components = l.getMatrixRows() * l.getMatrixCols() * r.getMatrixCols();
        }
        // A void built-in still costs its operation but creates no temporary.
        const bool producesValue = aggregate->getBasicType() != EbtVoid;
        return Emit(out, aggregate, builtin.cls, components, builtin.name ? builtin.name : "op", sources,
                    aggregate->getType(), producesValue);
    }

    // The test of an if, loop or switch: a branch on the condition's value.
    void SetBranchTest(Instr& instr, const TIntermNode* node, const Value& condition)
    {
        // An Instr of this kind describes only the test: the text is the name of the condition,
        // and whether it belongs to an if, a loop or a switch is told by the Item around it.
        Locate(instr, node);
        instr.cls = OpClass::Branch;
        instr.op = condition.name;
        // A constant or uniform condition holds no register, so the test then reads none.
        if (condition.entity >= 0)
            instr.uses.push_back(condition.entity);
    }

    // The condition is evaluated in the enclosing block, ahead of the branch.
    void Selection(TIntermSelection* selection, Block& out)
    {
        const Value condition = Expression(selection->getCondition(), out);
        Item item;
        item.kind = Item::Kind::If;
        SetBranchTest(item.instr, selection, condition);
        // Both blocks exist even when there is no else; the second is then empty, since Expression
        // adds nothing for a null node.
        item.blocks.resize(2);
        Expression(selection->getTrueBlock(), item.blocks[0]);
        Expression(selection->getFalseBlock(), item.blocks[1]);
        out.push_back(std::move(item));
    }

    // Reads a trip count from the usual counting loop: an init "i = C0" just before the loop,
    // a test comparing i with a constant and a step of ++, --, += C or -= C.
    static bool TripCount(TIntermLoop* loop, TIntermNode* previous, int* trips)
    {
        // On failure *trips is left as the caller set it, so the assumed count stays in force.
        TIntermBinary* test = loop->getTest() ? loop->getTest()->getAsBinaryNode() : nullptr;
        // while and do-while loops have no step expression and so end here with the assumed count.
        if (!test || !loop->getTerminal())
            return false;
        // Only the form with the counter on the left is recognised; "10 > i" is not.
        TIntermSymbol* counter = test->getLeft()->getAsSymbolNode();
        TIntermConstantUnion* bound = test->getRight()->getAsConstantUnion();
        if (!counter || !bound)
            return false;
        // Test, step and initial value must all refer to this id; comparing names could confuse a
        // counter with a shadowed variable.
        const long long id = counter->getId();
        double step = 0;
        TIntermTyped* terminal = loop->getTerminal();
        if (TIntermUnary* unary = terminal->getAsUnaryNode())
        {
            TIntermSymbol* s = unary->getOperand()->getAsSymbolNode();
            if (!s || s->getId() != id)
                return false;
            switch (unary->getOp())
            {
            case EOpPostIncrement:
            case EOpPreIncrement:
                step = 1;
                break;
            case EOpPostDecrement:
            case EOpPreDecrement:
                step = -1;
                break;
            default:
                return false;
            }
        }
        else if (TIntermBinary* binary = terminal->getAsBinaryNode())
        {
            TIntermSymbol* s = binary->getLeft()->getAsSymbolNode();
            TIntermConstantUnion* c = binary->getRight()->getAsConstantUnion();
            if (!s || !c || s->getId() != id)
                return false;
            // The step may also be negative: i -= 2 gives -2, and i += -1 gives -1.
            const double amount = ConstantValue(c);
            if (binary->getOp() == EOpAddAssign)
                step = amount;
            else if (binary->getOp() == EOpSubAssign)
                step = -amount;
            else
                return false;
        }
        else
        {
            return false;
        }
        // Find "counter = constant" as the last statement before the loop.
        TIntermNode* init = previous;
        // A declaration may be wrapped in one or more sequences, so the walk goes down to the last
        // statement. For "int i = 0, j = 4" that is the assignment to j, and a loop that counts i
        // then keeps the assumed count.
        while (init && init->getAsAggregate() && !init->getAsAggregate()->getSequence().empty())
            init = init->getAsAggregate()->getSequence().back();
        TIntermBinary* assign = init ? init->getAsBinaryNode() : nullptr;
        if (!assign || assign->getOp() != EOpAssign)
            return false;
        TIntermSymbol* s = assign->getLeft()->getAsSymbolNode();
        TIntermConstantUnion* start = assign->getRight()->getAsConstantUnion();
        // A step of zero cannot bring the counter to its limit, so it is refused before the count
        // starts.
        if (!s || !start || s->getId() != id || step == 0)
            return false;
        const double limit = ConstantValue(bound);
        // The loop is stepped through and not solved by division, which treats the five
        // comparisons and fractional steps alike. For i = 0; i < 10; i += 3 the values 0, 3, 6 and
        // 9 pass the test, which makes 4 trips.
        double value = ConstantValue(start);
        int count = 0;
        auto holds = [&](double v) {
            switch (test->getOp())
            {
            case EOpLessThan:
                return v < limit;
            case EOpLessThanEqual:
                return v <= limit;
            case EOpGreaterThan:
                return v > limit;
            case EOpGreaterThanEqual:
                return v >= limit;
            case EOpNotEqual:
                return v != limit;
            default:
                return false;
            }
        };
        // Other comparisons are refused up front; holds would answer false for them and the loop
        // would be taken to run 0 times.
        if (test->getOp() != EOpLessThan && test->getOp() != EOpLessThanEqual && test->getOp() != EOpGreaterThan &&
            test->getOp() != EOpGreaterThanEqual && test->getOp() != EOpNotEqual)
            return false;
        // The limit on the count ends loops whose test stays true, such as i != 5 with i stepping
        // 0, 2, 4, 6. The count then ends one above the limit, which the check below recognises.
        while (holds(value) && count <= kMaxLoopTrips)
        {
            ++count;
            value += step;
        }
        if (count > kMaxLoopTrips)
            return false;
        *trips = loop->testFirst() ? count : std::max(1, count);
        return true;
    }

    // Reads the first component as a double, which holds any 32-bit integer exactly, so integer
    // and float loops share one path. A constant of another type reads as 0.
    static double ConstantValue(const TIntermConstantUnion* c)
    {
        const TConstUnion& value = c->getConstArray()[0];
        switch (value.getType())
        {
        case EbtInt:
            return value.getIConst();
        case EbtUint:
            return value.getUConst();
        case EbtFloat:
        case EbtDouble:
        case EbtFloat16:
            return value.getDConst();
        default:
            return 0;
        }
    }

    // Block 0 of the item is the body and block 1 is what follows it in an iteration: the step and
    // then the evaluation of the test. The operations of the test are thus counted with the
    // iterations and not in the enclosing block.
    void Loop(TIntermLoop* loop, TIntermNode* previous, Block& out)
    {
        Item item;
        item.kind = Item::Kind::Loop;
        // TripCount overwrites this only when it succeeds, and tripsKnown records which of the two
        // happened.
        int trips = kAssumedLoopTrips;
        item.tripsKnown = TripCount(loop, previous, &trips);
        item.trips = trips;
        item.blocks.resize(2);
        Expression(loop->getBody(), item.blocks[0]);
        Expression(loop->getTerminal(), item.blocks[1]);
        // A loop without a test, as in for (;;), shows "true" as its condition and reads no
        // register.
        Value condition{"true"};
        if (loop->getTest())
            condition = Expression(loop->getTest(), item.blocks[1]);
        // Without a test there is no node to take the line from, so the loop's own place is used.
        SetBranchTest(item.instr, loop->getTest() ? static_cast<TIntermNode*>(loop->getTest()) : loop, condition);
        out.push_back(std::move(item));
    }

    // Splits the flat statement list of the switch at its labels. The blocks and labels of the
    // item are kept in step, so that labels[i] describes blocks[i]: "case 1: case 2: a(); break;
    // default: b();" gives two blocks, labelled "case 1, case 2" and "default".
    void Switch(TIntermSwitch* node, Block& out)
    {
        const Value condition = Expression(node->getCondition(), out);
        Item item;
        item.kind = Item::Kind::Switch;
        SetBranchTest(item.instr, node, condition);
        if (TIntermAggregate* body = node->getBody())
        {
            for (TIntermNode* child : body->getSequence())
            {
                TIntermBranch* branch = child->getAsBranchNode();
                if (branch && (branch->getFlowOp() == EOpCase || branch->getFlowOp() == EOpDefault))
                {
                    std::string label = "default";
                    if (branch->getFlowOp() == EOpCase)
                    {
                        const TIntermConstantUnion* c =
                            branch->getExpression() ? branch->getExpression()->getAsConstantUnion() : nullptr;
                        // The text after "case" is the folded constant; a label that is not a
                        // constant node is shown as a question mark.
                        label = "case " + (c ? ConstantText(c) : std::string("?"));
                    }
                    // Labels that follow each other share one block of code.
                    if (!item.blocks.empty() && item.blocks.back().empty())
                        item.labels.back() += ", " + label;
                    else
                    {
                        item.blocks.emplace_back();
                        item.labels.push_back(label);
                    }
                    continue;
                }
                // Code ahead of the first label still needs a block to go into, and a label has to
                // be added with it to keep the two lists equally long.
                if (item.blocks.empty())
                {
                    item.blocks.emplace_back();
                    item.labels.emplace_back("case ?");
                }
                Expression(child, item.blocks.back());
            }
        }
        out.push_back(std::move(item));
    }

    // Lowers a node whose value is not needed. Loops, switches, ifs and jumps are treated here;
    // expressions and statement lists go to Expression, which sends back only what it cannot
    // evaluate itself.
    void Statement(TIntermNode* node, Block& out)
    {
        if (!node)
            return;
        if (TIntermLoop* loop = node->getAsLoopNode())
        {
            // The statement before the loop is not known on this path, so such a loop gets the
            // assumed trip count.
            Loop(loop, nullptr, out);
            return;
        }
        if (TIntermSwitch* node_switch = node->getAsSwitchNode())
        {
            Switch(node_switch, out);
            return;
        }
        if (TIntermSelection* selection = node->getAsSelectionNode())
        {
            // A ?: used as a statement is not void and falls through to Expression at the end.
            if (selection->getBasicType() == EbtVoid)
            {
                Selection(selection, out);
                return;
            }
        }
        if (TIntermBranch* branch = node->getAsBranchNode())
        {
            const TOperator flow = branch->getFlowOp();
            Value value;
            // The returned expression is evaluated first, so its operations precede the "ret" that
            // reads the result.
            if (branch->getExpression())
                value = Expression(branch->getExpression(), out);
            const char* name = flow == EOpKill       ? "discard"
                               : flow == EOpBreak    ? "break"
                               : flow == EOpContinue ? "continue"
                               : flow == EOpReturn   ? "ret"
                                                     : "jump";
            // A branch without an expression has an empty value and gets no operand, which leaves
            // the bare "ret" that Run looks for at the end of a body.
            std::vector<Value> sources;
            if (!value.name.empty())
                sources.push_back(value);
            // Emit reads the type only when a value is produced, so one void type serves all
            // branches.
            static const TType kVoid(EbtVoid);
            Emit(out, branch, OpClass::Branch, 1, name, sources, kVoid, false);
            return;
        }
        if (node->getAsTyped() || node->getAsAggregate())
            Expression(node, out);
    }

    const TIntermediate& m_intermediate;
    Program& m_program;
    // Mangled function name to index in Program::functions; filled completely before any body is
    // lowered.
    std::unordered_map<std::string, int> m_functionIndex;
    // glslang symbol id to register entity, shared by all functions, so a global has the same
    // entity wherever it is used.
    std::unordered_map<long long, int> m_symbols;
    // Symbol id of a used stage input to the registers it takes.
    std::map<long long, int> m_inputs;
    int m_temps = 0;
    // Name of an included file to its index in Program::files; the main file is not in the map.
    std::unordered_map<std::string, int> m_files;
    std::vector<char> m_fetchedEntities; // by entity
    // Indices of functions that contain a texture or image read of their own, with -1 for global
    // code.
    std::set<int> m_fetchingFunctions;
    int m_currentFunction = -1;
    // Only compared and not dereferenced; it goes together with m_lastFile, and the two must be
    // updated as a pair.
    const TString* m_lastName = nullptr;
    int m_lastFile = 0;
};

// glslang's link checks of the call graph (recursion, missing bodies, uncalled functions) compare
// every call with every other one, which takes minutes for a chain of a few thousand calls. The
// same checks run here in linear time, with glslang's own words and in its order; the link then
// sees an empty call graph and keeps the functions this check left.
struct CallGraphAccess : TIntermediate
{
    // The struct is never instantiated. Naming the protected members through a derived class is
    // allowed, and the resulting pointers have TIntermediate as their class, so they can be
    // applied to the intermediate of any shader. If glslang renames a member, this stops
    // compiling.
    static constexpr auto kCallGraph = &CallGraphAccess::callGraph;
    static constexpr auto kNumErrors = &CallGraphAccess::numErrors;
    static constexpr auto kRecursive = &CallGraphAccess::recursive;
};

// Serves one link of one shader. It must stay alive until Restore, because between Run and Restore
// it owns the list nodes of glslang's call graph.
class CallGraphCheck
{
public:
    // Only the two stages that Language can return are expected, so whatever is not the vertex
    // stage is named "fragment".
    CallGraphCheck(TIntermediate& intermediate, EShLanguage language)
        : m_intermediate(intermediate), m_graph(intermediate.*CallGraphAccess::kCallGraph),
          m_stage(language == EShLangVertex ? "vertex" : "fragment")
    {
    }

    // Runs the checks, writes their messages to log and hands the call graph to the caller of
    // Restore(); false when there is nothing for the link to check (no tree).
    bool Run(std::string& log)
    {
        // When this returns false the call graph has not been touched, and the caller must link
        // with the ordinary messages and without Restore.
        TIntermNode* root = m_intermediate.getTreeRoot();
        if (!root || !root->getAsAggregate())
            return false;
        // The pointers stay valid when the list is spliced, since splicing moves nodes without
        // copying them. Indices into this vector are the numbers used for calls from here on.
        for (TCall& call : m_graph)
            m_calls.push_back(&call);
        // Groups the calls by the function that makes them. The keys are views of the names inside
        // the calls, so no string is copied.
        for (size_t i = 0; i < m_calls.size(); ++i)
            m_children[Name(m_calls[i]->caller)].push_back(static_cast<int>(i));
        Cycles(log);
        Bodies(root->getAsAggregate()->getSequence(), log);
        // Leaves glslang with an empty list. This comes after both checks, which read the names
        // through m_calls.
        m_saved.splice(m_saved.end(), m_graph);
        return true;
    }

    // Gives glslang its call graph back once the link is done.
    void Restore() { m_graph.splice(m_graph.end(), m_saved); }

private:
    // A view without a copy; it is valid only as long as the name it was taken from.
    static std::string_view Name(const TString& name) { return std::string_view(name.data(), name.size()); }

    const std::vector<int>& Children(const TString& caller) const
    {
        // Functions that call nothing share this empty list. Being static, it lets Cycles keep a
        // pointer to the result without asking where it came from.
        static const std::vector<int> kNone;
        auto it = m_children.find(Name(caller));
        return it == m_children.end() ? kNone : it->second;
    }

    void Error(std::string& log, const char* message)
    {
        log += "ERROR: Linking " + m_stage + " stage: " + message + "\n";
        // Raises glslang's own error counter, as an error found by its link checks would.
        ++(m_intermediate.*CallGraphAccess::kNumErrors);
    }

    // A depth-first walk over the calls, in the order of the call list: a call back into one on
    // the current path is recursion, reported once per call.
    void Cycles(std::string& log)
    {
        const size_t count = m_calls.size();
        // Three states per call: on the current path, finished, and already reported. The nodes of
        // this walk are calls and not functions; the children of a call are the calls made by its
        // callee.
        std::vector<char> visited(count, 0), onPath(count, 0), reported(count, 0);
        struct Frame
        {
            int call;
            const std::vector<int>* children;
            size_t next;
        };
        // An explicit stack in place of recursion, so a chain of thousands of calls does not use
        // up the thread's stack.
        std::vector<Frame> stack;
        size_t cursor = 0;
        for (;;)
        {
            // The cursor only moves forward, so finding the next starting call costs one pass over
            // the list in total.
            while (cursor < count && visited[cursor])
                ++cursor;
            if (cursor == count)
                break;
            onPath[cursor] = 1;
            stack.push_back({static_cast<int>(cursor), &Children(m_calls[cursor]->callee), 0});
            while (!stack.empty())
            {
                // The reference points into the vector and is invalid after the push below, which
                // is why the loop starts over there. The position in the child list is stored in
                // the frame, so the walk resumes after the child it went into.
                Frame& top = stack.back();
                int pushed = -1;
                while (top.next < top.children->size())
                {
                    const int child = (*top.children)[top.next++];
                    if (visited[static_cast<size_t>(child)])
                        continue;
                    // With call 0 from a to b and call 1 from b to a, the walk goes from 0 to 1
                    // and finds 0 again on the path. The message names the callee of the current
                    // call and then that of the repeated one: "a( calling b(". The repeated call
                    // is not entered, so the walk ends.
                    if (onPath[static_cast<size_t>(child)])
                    {
                        if (!reported[static_cast<size_t>(child)])
                        {
                            Error(log, "Recursion detected:");
                            log += "    " + std::string(m_calls[static_cast<size_t>(top.call)]->callee.c_str()) +
                                   " calling " + std::string(m_calls[static_cast<size_t>(child)]->callee.c_str()) +
                                   "\n";
                            reported[static_cast<size_t>(child)] = 1;
                            m_intermediate.*CallGraphAccess::kRecursive = true;
                        }
                        continue;
                    }
                    pushed = child;
                    break;
                }
                if (pushed >= 0)
                {
                    onPath[static_cast<size_t>(pushed)] = 1;
                    stack.push_back({pushed, &Children(m_calls[static_cast<size_t>(pushed)]->callee), 0});
                    continue;
                }
                // A call is finished once its children are done. Taking it off the path matters,
                // or a second, harmless way to reach it would look like recursion.
                onPath[static_cast<size_t>(top.call)] = 0;
                visited[static_cast<size_t>(top.call)] = 1;
                stack.pop_back();
            }
        }
    }

    // The calls reachable from the entry function need bodies; bodies no call reaches are
    // dropped, as the link would drop them.
    void Bodies(TIntermSequence& sequence, std::string& log)
    {
        const std::string& entry = m_intermediate.getEntryPointMangledName();
        std::unordered_map<std::string_view, int> bodies;
        std::vector<char> reachable(sequence.size(), 1); // what is not a function stays
        for (size_t f = 0; f < sequence.size(); ++f)
        {
            TIntermAggregate* node = sequence[f] ? sequence[f]->getAsAggregate() : nullptr;
            if (!node || node->getOp() != EOpFunction)
                continue;
            // The entry's body is kept although nothing calls it; other functions have to be
            // reached by a call to stay.
            if (node->getName().compare(entry.c_str()) != 0)
                reachable[f] = 0;
            bodies[Name(node->getName())] = static_cast<int>(f); // the last body of a name counts
        }
        std::vector<char> visited(m_calls.size(), 0);
        std::unordered_map<std::string_view, bool> reached;
        // A worklist of functions still to be expanded, starting from the entry.
        std::vector<std::string_view> pending{std::string_view(entry)};
        reached[std::string_view(entry)] = true;
        while (!pending.empty())
        {
            const std::string_view caller = pending.back();
            pending.pop_back();
            auto it = m_children.find(caller);
            if (it == m_children.end())
                continue;
            for (int call : it->second)
            {
                // Only calls made by reached functions are marked. A call inside an unused
                // function may therefore lack a body without causing an error.
                visited[static_cast<size_t>(call)] = 1;
                const std::string_view callee = Name(m_calls[static_cast<size_t>(call)]->callee);
                // The insertion succeeds only the first time a name is seen, so a function is
                // expanded once and recursion cannot keep the loop going.
                if (reached.emplace(callee, true).second)
                    pending.push_back(callee);
            }
        }
        // Goes through the calls in list order, so that messages follow it. A missing body is
        // reported for each visited call, not once per function.
        for (size_t i = 0; i < m_calls.size(); ++i)
        {
            if (!visited[i])
                continue;
            auto body = bodies.find(Name(m_calls[i]->callee));
            if (body == bodies.end())
            {
                Error(log, "No function definition (body) found: ");
                log += "    " + std::string(m_calls[i]->callee.c_str()) + "\n";
            }
            else
            {
                reachable[static_cast<size_t>(body->second)] = 1;
            }
        }
        // Compacts the sequence in place. The write position cannot pass the read position, so
        // nothing unread is overwritten: with flags 1, 0, 1 the third entry moves to slot 1 and
        // the size becomes 2.
        size_t kept = 0;
        for (size_t f = 0; f < sequence.size(); ++f)
        {
            if (!reachable[f])
            {
                // Only function aggregates can have a flag of 0, so the result of getAsAggregate
                // is not null here.
                m_intermediate.resetTopLevelUncalledStatus(sequence[f]->getAsAggregate()->getName());
                continue;
            }
            sequence[kept++] = sequence[f];
        }
        sequence.resize(kept);
    }

    TIntermediate& m_intermediate;
    // Refers to the list inside the intermediate, not to a copy, so splicing from it is what
    // empties glslang's call graph.
    std::list<TCall>& m_graph;
    // Holds the calls while the link runs; empty before Run and after Restore.
    std::list<TCall> m_saved;
    std::string m_stage;
    std::vector<TCall*> m_calls;
    // Caller name to the indices of its calls in m_calls. It is complete before the checks start
    // and not changed afterwards, so references to its lists stay valid.
    std::unordered_map<std::string_view, std::vector<int>> m_children;
};

// Links the one shader of program. The call graph is checked here (see CallGraphCheck); the
// rest of the link is glslang's, and the log reads as glslang's own would.
bool LinkShader(TProgram& program, TShader& shader, EShLanguage language, EShMessages messages, std::string& log)
{
    // The shader joins the program first, but the call graph is checked on the shader's own
    // intermediate before the link reads it.
    program.addShader(&shader);
    std::string calls;
    CallGraphCheck check(*shader.getIntermediate(), language);
    const bool checked = check.Run(calls);
    // With the call graph emptied, the link would see no function being called. The extra flag
    // makes it keep those that Bodies left in the tree; without it they could be dropped as
    // uncalled.
    const bool linked = program.link(checked ? static_cast<EShMessages>(messages | EShMsgKeepUncalled) : messages);
    // Done whether or not the link succeeded, so that the intermediate has its calls back before
    // check goes out of scope.
    if (checked)
        check.Restore();
    std::string linkLog = program.getInfoLog();
    // glslang reports a missing entry point before the call graph, everything else after it.
    static const char kMissingEntry[] = "Missing entry point: Each stage requires one entry point\n";
    // The messages of the call graph check go directly after the missing-entry message if there is
    // one, and otherwise to the front. The subtraction of 1 leaves out the terminating zero that
    // sizeof counts.
    size_t at = linkLog.find(kMissingEntry);
    at = at == std::string::npos ? 0 : at + sizeof kMissingEntry - 1;
    linkLog.insert(at, calls);
    log += linkLog;
    return linked && calls.find("ERROR: ") == std::string::npos;
}

// glslang stops at its first error by ending the input it is reading. Inside an included file that
// is the included file's input alone: the including file then goes on from the middle of the
// declaration the error cut short, and the parser reports a syntax error there that the user's
// text does not have. Read as one file, the same text stops with "compilation terminated" at the
// first error; that line takes the place of the one syntax error that follows an included file's
// first error, so both forms of a source report the same.
std::string StopAtFirstIncludedError(const std::string& log)
{
    // The lines keep their newline, and a last line without one is kept as it is, so joining them
    // again gives back the same text apart from a replaced line.
    std::vector<std::string> lines;
    for (size_t start = 0; start < log.size();)
    {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end + 1;
        lines.push_back(log.substr(start, end - start));
        start = end;
    }
    // e.g. "ERROR: math/const.glsl:12: 'x' : undeclared identifier": a located error whose place
    // is a file name, not the main file's "0:12".
    auto place = [](const std::string& line) -> std::string {
        // For the example this yields "math/const.glsl:12". It yields an empty string for errors
        // without a place: "ERROR: Linking vertex stage: ..." has no line number in front of the
        // second colon.
        if (line.compare(0, 7, "ERROR: ") != 0)
            return std::string();
        const size_t colon = line.find(": ", 7);
        if (colon == std::string::npos)
            return std::string();
        const std::string where = line.substr(7, colon - 7);
        // The search runs from the right because a path may contain a colon itself; only digits
        // may follow the last one.
        const size_t lineColon = where.rfind(':');
        if (lineColon == std::string::npos || lineColon + 1 >= where.size() ||
            where.find_first_not_of("0123456789", lineColon + 1) != std::string::npos)
            return std::string();
        return where;
    };
    // The main file is unnamed and appears as a string number, so its places hold digits and
    // colons only, as in "0:12".
    auto isMainFile = [](const std::string& where) {
        return !where.empty() && where.find_first_not_of("0123456789:") == std::string::npos;
    };
    // Looks for the first error that has a place, passing over warnings and other lines. It stops
    // one line short of the end because it examines the line after the error.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
    {
        const std::string where = place(lines[i]);
        if (where.empty())
            continue;
        if (isMainFile(where))
            return log; // the first error is the main file's: glslang stopped where it should
        const std::string& next = lines[i + 1];
        // After an error at math/const.glsl:12, a following "ERROR: 0:5: '' : syntax error"
        // becomes "ERROR: math/const.glsl:12: '' : compilation terminated ". Any other following
        // line is left alone.
        if (isMainFile(place(next)) && next.find("syntax error") != std::string::npos)
            lines[i + 1] = "ERROR: " + where + ": '' : compilation terminated \n";
        break;
    }
    std::string out;
    for (const std::string& line : lines)
        out += line;
    return out;
}

// Drops "WARNING:" lines, for -nowarn; glslang keeps the ones the language requires.
std::string WithoutWarnings(const std::string& log)
{
    // Copies the log line by line, newlines included, and leaves out those that begin with the
    // marker; the word further inside a line does not count.
    std::string out;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end + 1;
        if (log.compare(start, 8, "WARNING:") != 0)
            out.append(log, start, end - start);
        start = end;
    }
    return out;
}

EShLanguage Language(Stage stage)
{
    return stage == Stage::Vertex ? EShLangVertex : EShLangFragment;
}

// Lines that start a "const" declaration with an initializer, outside comments: the front end
// folds them to constants and leaves no operation behind, yet the line is code.
std::vector<int> ConstantDeclarationLines(const std::string& text)
{
    // A scan of the text alone, without macros or conditionals. Line numbers start at 1, as in
    // glslang's locations, so they can be used directly as keys beside the lines of operations.
    std::vector<int> lines;
    bool inComment = false;
    int line = 1;
    size_t start = 0;
    // The end is included so that the loop finishes by itself: the last row sets start to one past
    // the size. At most this adds an empty row, which matches nothing.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view row(text.data() + start, end - start);
        size_t i = 0;
        if (inComment)
        {
            // A row that begins inside a block comment counts only from behind its end; if the
            // comment does not end there, the whole row is skipped.
            const size_t close = row.find("*/");
            inComment = close == std::string_view::npos;
            i = inComment ? row.size() : close + 2;
        }
        while (i < row.size() && (row[i] == ' ' || row[i] == '\t'))
            ++i;
        // The keyword has to be the first thing in the row after blanks, and the blank behind it
        // keeps names such as "constant" from matching.
        if (row.compare(i, 6, "const ") == 0 || row.compare(i, 6, "const\t") == 0)
        {
            const std::string_view rest = row.substr(i);
            const size_t comment = rest.find("//");
            const size_t equals = rest.find('=');
            // The "=" must come before a line comment and before any parenthesis. "const float k =
            // sqrt(2.0);" has "=" at 14 and "(" at 20 and counts; "const int n; // = 3" does not,
            // nor does a function that returns a const type.
            if (equals != std::string_view::npos && equals < comment && rest.find('(') > equals)
                lines.push_back(line);
        }
        // Track block comments across lines ("/*" after the code of this row).
        for (size_t j = i; j + 1 < row.size(); ++j)
        {
            if (row[j] == '/' && row[j + 1] == '/')
                break;
            if (row[j] == '/' && row[j + 1] == '*')
            {
                const size_t close = row.find("*/", j + 2);
                if (close == std::string_view::npos)
                {
                    inComment = true;
                    break;
                }
                // Continues behind a comment that closes in the same row, so that a second one
                // later in the row is still noticed.
                j = close + 1;
            }
        }
        start = end + 1;
        ++line;
    }
    return lines;
}

// A folded constant declaration shows a count of 0 rather than nothing.
void AddFoldedDeclarations(const CompileRequest& request, const GlslIncluder& includer, Estimate& estimate)
{
    // An included file that holds nothing but constants produced no operation and is not in the
    // list yet. New names are only appended, so the file indices already used as keys keep their
    // meaning.
    for (const auto& included : includer.Included())
        if (std::find(estimate.files.begin(), estimate.files.end(), included.first) == estimate.files.end())
            estimate.files.push_back(included.first);
    for (size_t file = 0; file < estimate.files.size(); ++file)
    {
        // Index 0 is the main file, whose name is empty, so its text comes from the request and
        // not from the includer.
        const std::string& text = file == 0 ? request.source : includer.TextOf(estimate.files[file]);
        for (int line : ConstantDeclarationLines(text))
        {
            const LineKey key{static_cast<int>(file), line};
            // Existing figures take precedence: a line with call cycles is passed over, and
            // try_emplace leaves a count that is already there.
            if (estimate.callCycles.find(key) == estimate.callCycles.end())
                estimate.lineCycles.try_emplace(key, 0);
        }
    }
}

std::string StageName(Stage stage)
{
    return stage == Stage::Vertex ? "vertex shader" : "fragment shader";
}

// Gives for example "GLSL ES 100" or "GLSL 330 compatibility"; other profiles are shown by the
// version number alone.
std::string VersionName(const TIntermediate& intermediate)
{
    std::string text = "GLSL";
    if (intermediate.getProfile() == EEsProfile)
        text += " ES";
    text += " " + std::to_string(intermediate.getVersion());
    if (intermediate.getProfile() == ECompatibilityProfile)
        text += " compatibility";
    return text;
}

std::string ListingHeader(const CompileRequest& request, const TIntermediate& intermediate)
{
    return "; " + std::string(request.model->displayName) + " reference compiler, " + StageName(request.stage) + ", " +
           VersionName(intermediate) + "\n";
}

} // namespace

// Runs the whole compilation and fills outcome. Diagnostics and the include listing are set on
// success and failure alike; the estimate is set only on success, and the disassembly only if it
// was also asked for.
void CompileGlsl(const CompileRequest& request, CompileOutcome& outcome)
{
    // Paired with FinalizeProcess at the end. The inner braces make sure that shader, program and
    // includer are destroyed before that call, since glslang's objects must not outlive its
    // process data.
    InitializeProcess();
    {
        const EShLanguage language = Language(request.stage);
        TShader shader(language);
        // The shader keeps these pointers and does not copy the text, so text, length and the
        // request's source have to live until the parse is done.
        const char* text = request.source.data();
        const int length = static_cast<int>(request.source.size());
        // Unnamed, so that diagnostics of the main file carry the string number ("0:7:") every
        // reader knows; included files carry their names.
        shader.setStringsWithLengths(&text, &length, 1);
        // Includes work without an #extension line of the user's; one written anyway is accepted.
        shader.setPreamble("#extension GL_GOOGLE_include_directive : enable\n");
        EShMessages messages = EShMsgDefault;
        if (request.noWarn)
            messages = static_cast<EShMessages>(messages | EShMsgSuppressWarnings);
        // Used beyond the parse: it also supplies the include listing and the text of the included
        // files for the folded declarations.
        GlslIncluder includer(request.inputPath, request.includeFolders);
        // Without #version a source is GLSL ES 100, as GLSL ES itself defines.
        const bool parsed = shader.parse(GetDefaultResources(), 100, EEsProfile, false, false, messages, includer);
        std::string log = StopAtFirstIncludedError(shader.getInfoLog());
        // Declared after shader so that it is destroyed first; glslang wants a linked program gone
        // before the shaders linked into it.
        TProgram program;
        bool linked = false;
        // A failed parse is not linked, so the log then holds the parse messages alone.
        if (parsed)
            linked = LinkShader(program, shader, language, messages, log);
        outcome.diagnostics = request.noWarn ? WithoutWarnings(log) : log;
        outcome.includedFiles = includer.IncludedListing();
        outcome.success = parsed && linked;
        if (outcome.success)
        {
            // Taken from the program after the link, so functions that the call graph check
            // dropped are no longer in the tree and are not lowered.
            const TIntermediate& intermediate = *program.getIntermediate(language);
            Program lowered;
            Lowering(intermediate, lowered).Run();
            outcome.estimate = EstimateProgram(lowered, *request.model);
            // Has to follow EstimateProgram, because it extends the file list of the estimate and
            // fills in only the lines that have no figure. The listing below then receives the
            // completed estimate.
            AddFoldedDeclarations(request, includer, outcome.estimate);
            if (request.disasm)
            {
                outcome.disassembly = ListingHeader(request, intermediate) +
                                      "; Compiled operations with their source lines and estimated cycles (a static\n"
                                      "; estimate of the reference compiler, not a measurement of hardware).\n" +
                                      ListProgram(lowered, *request.model, outcome.estimate);
            }
        }
    }
    FinalizeProcess();
}

} // namespace refc
