// Render passes of the effect parser: binding passes to the effects that render them and recording
// which pass reads the texture of which.

#include <cstring>
#include <unordered_set>

#include "effect/orvtoefparser.h"

bool CORVTOEFParser::DetermineRenderPasses(CORVTString& Error)
{
    for (uint32_t p = 0; p < m_RenderPasses.GetSize(); ++p)
    {
        SORVTOEFRenderPass& Pass = m_RenderPasses[p];
        bool bBound = false;
        for (uint32_t e = 0; e < m_Effects.GetSize() && !bBound; ++e)
        {
            SORVTOEFParserEffect& Effect = m_Effects[e];
            for (uint32_t t = 0; t < Effect.Targets.GetSize(); ++t)
            {
                const SORVTTargetPair& Pair = Effect.Targets[t];
                if (Pair.TargetName != Pass.Name)
                    continue;
                Pass.Effect = &Effect;
                Pass.PassType = eOEFPassTarget;
                m_EffectPassNames.Append(Pass.Name);
                // The buffer type is judged by its letters, so "DEPTH" needs a depth surface and
                // "COLOR" (or any word with one of its letters) a colour one.
                const char* pType = Pair.BufferType.c_str();
                if ((std::strpbrk(pType, "DEPTH") && !(Pass.Flags & OEF_SURFACE_DEPTH)) ||
                    (std::strpbrk(pType, "COLOR") && !(Pass.Flags & OEF_SURFACE_COLOUR)))
                {
                    Error =
                        StringFromFormat("Surface type mismatch in [EFFECT]. \"%s\" has different type than \"%s\"\n",
                                         Pair.TargetName.c_str(), Pair.TargetName.c_str());
                    return false;
                }
                bBound = true;
                break;
            }
        }
        m_RenderPassGraph.AddNode(&Pass);
    }

    // A pass depends on every other pass whose rendered texture its effect reads. Every pass has
    // exactly one node, so the node of a pass is the one met in this walk, and every ordered pair
    // of nodes is met once.
    const uint32_t uiNodes = m_RenderPassGraph.GetNodeCount();
    std::unordered_set<uint32_t> ReadTextures;
    for (uint32_t n = 0; n < uiNodes; ++n)
    {
        auto* pNode = m_RenderPassGraph.GetNodeAt(n);
        const SORVTOEFParserEffect* pEffect = pNode->GetData()->Effect;
        if (!pEffect || pEffect->Textures.GetSize() == 0)
            continue;
        ReadTextures.clear();
        for (uint32_t t = 0; t < pEffect->Textures.GetSize(); ++t)
            ReadTextures.insert(pEffect->Textures[t].Name.GetHash().GetValue());
        for (uint32_t m = 0; m < uiNodes; ++m)
        {
            auto* pOther = m_RenderPassGraph.GetNodeAt(m);
            const SORVTOEFParserTexture* pTexture = pOther->GetData()->Texture;
            if (m == n || !pTexture)
                continue;
            if (ReadTextures.count(pTexture->Name.GetHash().GetValue()))
                pNode->AddNewDependency(pOther);
        }
    }
    return true;
}
