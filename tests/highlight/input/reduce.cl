// Parallel sum reduction
#pragma OPENCL EXTENSION cl_khr_fp64 : enable

__kernel __attribute__((reqd_work_group_size(64, 1, 1)))
void reduce(__global const float4* input, __global float* output, __local float* scratch, const uint count)
{
    size_t gid = get_global_id(0);
    size_t lid = get_local_id(0);
    float4 v = gid < count ? input[gid] : (float4)(0.0f);
    scratch[lid] = v.x + v.y + v.z + v.w;
    barrier(CLK_LOCAL_MEM_FENCE);
    for (uint s = get_local_size(0) / 2; s > 0; s >>= 1)
    {
        if (lid < s)
            scratch[lid] += scratch[lid + s];
        barrier(CLK_LOCAL_MEM_FENCE);
    }
    if (lid == 0) output[get_group_id(0)] = native_sqrt(fabs(scratch[0])) + half_ + as_;
    double2x4 m; ulong16 wide; quad8 q; /* end
    of kernel */ atomic_add((volatile __global int*)output, 1);
}
