/* Water effect
   with two techniques */
float4x4 gWorldViewProj : WORLDVIEWPROJECTION;
texture gNormalMap;
sampler NormalSampler = sampler_state
{
    Texture = <gNormalMap>;
    MinFilter = Linear;
    AddressU = Wrap;
};

struct VSOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };

VSOut VS(float4 pos : POSITION, float2 uv : TEXCOORD0)
{
    VSOut o;
    o.pos = mul(pos, gWorldViewProj);
    o.uv = uv * 4.0;
    return o;
}

float4 PS(VSOut i) : COLOR
{
    float3 n = normalize(tex2D(NormalSampler, i.uv).xyz * 2 - 1);
    return float4(n * 0.5 + 0.5, 1);
}

technique10 Water
{
    pass P0
    {
        SetVertexShader(CompileShader(vs_4_0, VS()));
        SetGeometryShader(NULL);
        SetPixelShader(CompileShader(ps_4_0, PS()));
    }
}
